#include "audio_files.h"

#include <algorithm>
#include <system_error>

namespace korvalt {

namespace fs = std::filesystem;

const std::vector<std::string>& supportedExtensions() {
  static const std::vector<std::string> extensions{"wav", "wave", "aif", "aiff", "aifc"};
  return extensions;
}

const std::vector<std::string>& skippedFolderNames() {
  static const std::vector<std::string> names{"AIFF", "WAV"};
  return names;
}

namespace {

bool contains(const std::vector<std::string>& set, const std::string& value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// The text after the last dot of the name, so ".wav" and "x.WAV" both count.
std::string lowerExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// Depth-first over one folder with an explicit stack, so deep trees cannot
// exhaust the call stack. A folder that cannot be opened or read further
// simply ends early.
void walkFolder(const fs::path& root, std::vector<fs::path>& out) {
  std::vector<fs::directory_iterator> stack;
  std::error_code ec;
  fs::directory_iterator first(root, ec);
  if (ec) return;
  stack.push_back(std::move(first));
  while (!stack.empty()) {
    auto& it = stack.back();
    if (it == fs::directory_iterator()) {
      stack.pop_back();
      continue;
    }
    const fs::path entry = it->path();
    // The link itself, not its target: links inside a walk are never followed.
    std::error_code statusError;
    const fs::file_status status = it->symlink_status(statusError);
    it.increment(ec);
    if (ec) {
      // The rest of this folder cannot be read; what it yielded so far stays.
      it = fs::directory_iterator();
      ec.clear();
    }
    const std::string name = entry.filename().string();
    if (isHidden(name)) continue;
    if (!statusError && fs::is_directory(status)) {
      if (contains(skippedFolderNames(), name)) continue;
      fs::directory_iterator below(entry, ec);
      if (ec) {
        ec.clear();
        continue;
      }
      stack.push_back(std::move(below));
      continue;
    }
    if (hasSupportedExtension(entry)) out.push_back(entry);
  }
}

}  // namespace

bool hasSupportedExtension(const fs::path& path) {
  return contains(supportedExtensions(), lowerExtension(path.filename().string()));
}

std::vector<fs::path> collectAudioFiles(const std::vector<fs::path>& locations) {
  std::vector<fs::path> files;
  for (const auto& location : locations) {
    std::error_code ec;
    const fs::file_status status = fs::status(location, ec);
    if (ec || !fs::exists(status)) continue;
    if (fs::is_directory(status)) {
      walkFolder(location, files);
    } else if (hasSupportedExtension(location)) {
      files.push_back(location);
    }
  }
  return files;
}

}  // namespace korvalt
