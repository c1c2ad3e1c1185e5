#include "output_location.h"

#include <cstdint>
#include <string>
#include <system_error>

namespace korvalt {

namespace {

// The name without its last dot and what follows; a leading dot alone is
// part of the name.
std::string baseName(const std::filesystem::path& source) {
  const std::string name = source.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::filesystem::path standardizedPath(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  return absolute.lexically_normal();
}

bool entryExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::filesystem::path outputLocation(const std::filesystem::path& source, Direction direction,
                                     const OutputChoices& choices) {
  const bool toWav = direction == Direction::aiffToWav;
  std::filesystem::path folder = choices.outputFolder.empty() ? source.parent_path() : choices.outputFolder;
  if (choices.useSubfolder) folder /= toWav ? "WAV" : "AIFF";
  const std::string base = baseName(source);
  const std::string ext = toWav ? ".wav" : ".aif";
  const std::string sourcePath = standardizedPath(source).string();

  std::filesystem::path candidate = folder / (base + ext);
  for (std::uint64_t n = 1;; ++n) {
    if (!entryExists(candidate)) return candidate;
    if (choices.overwrite && standardizedPath(candidate).string() != sourcePath) return candidate;
    candidate = folder / (base + " (" + std::to_string(n) + ")" + ext);
  }
}

}  // namespace korvalt
