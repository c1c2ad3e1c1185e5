#include "engine/output_location.h"
#include "platform/path_text.h"
#include "platform/system.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace korvalt {

std::string outputBaseName(const std::filesystem::path& source) {
  const std::string name = pathText(source.filename());
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::filesystem::path standardizedPath(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = platform::absolutePath(path, ec);
  if (ec) absolute = path;
  return absolute.lexically_normal();
}

bool entryExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(platform::systemPath(path), ec));
}

namespace {

// The numbered names of one output, in order, skipping what may not be used.
class OutputNames {
 public:
  OutputNames(const std::filesystem::path& source, SoundFormat format, const OutputChoices& choices,
              ProtectedFileCheck isProtected)
      : base_(outputBaseName(source)),
        ext_(outputExtension(format)),
        sourcePath_(pathText(standardizedPath(source))),
        sourceIdentity_(fileIdentity(source)),
        overwrite_(choices.overwrite),
        isProtected_(std::move(isProtected)) {
    folder_ = choices.outputFolder.empty() ? source.parent_path() : choices.outputFolder;
    if (choices.useSubfolder) folder_ /= formatFolderName(format);
  }

  // The next usable name after the last one given.
  std::filesystem::path next() {
    for (;; ++number_) {
      const auto candidate =
          number_ == 0 ? folder_ / textPath(base_ + ext_)
                       : folder_ / textPath(base_ + " (" + std::to_string(number_) + ")" + ext_);
      if (!entryExists(candidate) || (overwrite_ && !mustStay(candidate))) {
        ++number_;
        return candidate;
      }
    }
  }

 private:
  // The source itself or a protected file, through whatever path.
  bool mustStay(const std::filesystem::path& candidate) const {
    if (pathText(standardizedPath(candidate)) == sourcePath_) return true;
    const auto identity = fileIdentity(candidate);
    if (!identity) return false;
    return identity == sourceIdentity_ || (isProtected_ && isProtected_(*identity));
  }

  std::filesystem::path folder_;
  std::string base_;
  std::string ext_;
  std::string sourcePath_;
  std::optional<FileIdentity> sourceIdentity_;
  bool overwrite_;
  ProtectedFileCheck isProtected_;
  std::uint64_t number_ = 0;
};

}  // namespace

std::filesystem::path outputLocation(const std::filesystem::path& source, SoundFormat format,
                                     const OutputChoices& choices, const ProtectedFileCheck& isProtected) {
  return OutputNames(source, format, choices, isProtected).next();
}

OutputTarget outputTarget(const std::filesystem::path& source, SoundFormat format, const OutputChoices& choices,
                          const ProtectedFileCheck& isProtected) {
  if (choices.skipExisting && !choices.overwrite) {
    // The one name the file may take, whether something stands there now or
    // not: a name taken meanwhile (another run over the same files) skips
    // the file as a name taken before would have, never a numbered copy.
    OutputChoices firstName = choices;
    firstName.overwrite = true;
    OutputTarget target(outputLocation(source, format, firstName, isProtected), false, {});
    target.skipWhenTaken = true;
    return target;
  }
  auto names = std::make_shared<OutputNames>(source, format, choices, isProtected);
  std::filesystem::path first = names->next();
  return OutputTarget(std::move(first), choices.overwrite, [names] { return names->next(); });
}

}  // namespace korvalt
