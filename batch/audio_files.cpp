#include "batch/audio_files.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "batch/ascii_case.h"
#include "engine/file_identity.h"
#include "engine/format_detection.h"
#include "batch/name_order.h"
#include "engine/output_location.h"
#include "engine/sound_format.h"
#include "platform/folder_listing.h"
#include "platform/system.h"
#include "platform/path_text.h"

namespace korvalt {

namespace fs = std::filesystem;

const std::vector<std::string>& supportedExtensions() {
  static const std::vector<std::string> extensions{"wav", "wave", "aif", "aiff", "aifc"};
  return extensions;
}

const std::vector<std::string>& extraExtensions() {
  static const std::vector<std::string> extensions{"rf64", "bw64"};
  return extensions;
}

const std::vector<std::string>& skippedFolderNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const SoundFormat format : kSoundFormats) all.emplace_back(formatFolderName(format));
    std::sort(all.begin(), all.end());
    return all;
  }();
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
  return asciiLower(name.substr(dot + 1));
}

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// An output subfolder: "AIFF" or "WAV" (and "FLAC" with FLAC files) exactly,
// or, where the file system ignores case, the very folder that one of these
// names leads to, so that a run does not take the outputs an earlier run
// wrote into "aiff" for sources.
bool isOutputSubfolder(const fs::path& folder, bool withFlac) {
  std::vector<std::string> names = skippedFolderNames();
  if (withFlac) names.emplace_back(formatFolderName(SoundFormat::flac));
  const std::string name = pathText(folder.filename());
  if (contains(names, name)) return true;
  if (!platform::namesMayIgnoreCase()) return false;
  for (const auto& skipped : names) {
    if (asciiLower(name) != asciiLower(skipped)) continue;
    const auto identity = fileIdentity(folder);
    return identity && identity == fileIdentity(folder.parent_path() / textPath(skipped));
  }
  return false;
}

// One entry of a folder being walked: its path and whether to go into it.
struct WalkEntry {
  fs::path path;
  bool folder = false;
};

// The visible entries of one folder in name order: neither names beginning
// with a dot nor folders the system marks hidden. A folder that cannot be
// opened gives nothing; one that cannot be read to its end gives what it
// yielded so far.
std::vector<WalkEntry> sortedEntries(const fs::path& folder) {
  // Ordered by the UTF-8 names, whatever the system's own form of a name.
  std::vector<std::pair<std::string, WalkEntry>> named;
  std::error_code ec;
  for (auto& entry : platform::listFolder(folder, ec)) {
    std::string name = pathText(entry.name);
    if (isHidden(name) || (entry.folder && entry.hiddenBySystem)) continue;
    named.emplace_back(std::move(name), WalkEntry{folder / entry.name, entry.folder});
  }
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return nameOrderLess(a.first, b.first); });
  std::vector<WalkEntry> entries;
  entries.reserve(named.size());
  for (auto& [name, entry] : named) entries.push_back(std::move(entry));
  return entries;
}

// A file taken by its name: the WAV and AIFF extensions, those of RF64 and
// BW64 when such files are read, "flac" when FLAC files are collected.
bool isCandidateName(const fs::path& path, ExtraFormats extra, bool withFlac) {
  const std::string extension = lowerExtension(pathText(path.filename()));
  return contains(supportedExtensions(), extension) ||
         (extra == ExtraFormats::read && contains(extraExtensions(), extension)) ||
         (withFlac && extension == "flac");
}

// Depth-first over one folder with an explicit stack, so deep trees cannot
// exhaust the call stack.
void walkFolder(const fs::path& root, const std::optional<FileIdentity>& leftOut, ExtraFormats extra, bool withFlac,
                std::vector<fs::path>& out) {
  struct Level {
    std::vector<WalkEntry> entries;
    std::size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({sortedEntries(root)});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      stack.pop_back();
      continue;
    }
    const WalkEntry& entry = level.entries[level.next++];
    const fs::path path = entry.path;
    // Links inside a walk are never followed: the listing tells a folder
    // itself from a link to one.
    if (entry.folder) {
      if (isOutputSubfolder(path, withFlac)) continue;
      if (leftOut && fileIdentity(path) == leftOut) continue;
      // Grows the stack: level and entry are not used after this.
      stack.push_back({sortedEntries(path)});
      continue;
    }
    if (isCandidateName(path, extra, withFlac)) out.push_back(path);
  }
}

}  // namespace

bool hasSupportedExtension(const fs::path& path) {
  return contains(supportedExtensions(), lowerExtension(pathText(path.filename())));
}

std::vector<CollectedFile> collectBatchFiles(const std::vector<fs::path>& locations, NamedFiles named,
                                             const fs::path& outputTree, ExtraFormats extra, FlacFiles flac) {
  // A tree not made yet cannot lie below a location.
  const std::optional<FileIdentity> leftOut = outputTree.empty() ? std::nullopt : fileIdentity(outputTree);
  std::vector<CollectedFile> files;
  std::vector<fs::path> found;
  for (const auto& location : locations) {
    std::error_code ec;
    const fs::file_status status = fs::status(platform::systemPath(location), ec);
    if (ec || !fs::exists(status)) continue;
    if (fs::is_directory(status)) {
      found.clear();
      walkFolder(location, leftOut, extra, flac == FlacFiles::collected, found);
      for (auto& file : found) files.push_back({std::move(file), location});
    } else if (isCandidateName(location, extra, flac == FlacFiles::collected) ||
               (named == NamedFiles::byContent && fs::is_regular_file(status) &&
                (hasAudioSignature(location, extra) || (flac != FlacFiles::leftOut && hasFlacSignature(location))))) {
      files.push_back({location, {}});
    }
  }
  return files;
}

std::vector<fs::path> collectAudioFiles(const std::vector<fs::path>& locations, FlacFiles flac, ExtraFormats extra) {
  std::vector<fs::path> files;
  for (auto& file : collectBatchFiles(locations, NamedFiles::byExtension, {}, extra, flac)) {
    files.push_back(std::move(file.source));
  }
  return files;
}

std::error_code locationError(const fs::path& location) {
  std::error_code ec;
  const fs::file_status status = fs::status(platform::systemPath(location), ec);
  if (ec) return ec;
  if (fs::is_directory(status)) {
    platform::listFolder(location, ec);
    return ec;
  }
  // Asked, not opened: opening a device or a FIFO can block or act on it.
  return platform::readAccess(location);
}

}  // namespace korvalt
