#include "engine/output_folder.h"

#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <vector>

#include "engine/conversion_error.h"
#include "platform/system.h"

namespace korvalt {

namespace {

// Held while folders are made and flushed: a thread that finds a folder in
// place can rely on its name being on the disk. Finding one in place, the
// common case, takes it shared, so that the conversions of a batch do not
// wait for each other's look.
std::shared_mutex creatingFolders;

bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::status(platform::systemPath(path), ec));
}

std::filesystem::path parentOf(const std::filesystem::path& folder) {
  const auto parent = folder.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

[[noreturn]] void throwCannotCreate(const std::filesystem::path& folder, std::error_code ec) {
  std::filesystem::path part;
  for (const auto& piece : folder) {
    part /= piece;
    std::error_code statusError;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(part, statusError)) &&
        !std::filesystem::exists(std::filesystem::status(part, statusError))) {
      throw WriteError("cannot create folder", part, std::error_code(ENOENT, std::generic_category()));
    }
  }
  throw WriteError("cannot create folder", folder, platform::portableError(ec));
}

}  // namespace

void createOutputFolder(const std::filesystem::path& folder) {
  {
    const std::shared_lock look(creatingFolders);
    if (isFolder(folder)) return;
  }
  const std::lock_guard lock(creatingFolders);
  if (isFolder(folder)) return;
  // The folders to make, the deepest first; a path that ends in a separator
  // names the folder before it.
  std::vector<std::filesystem::path> missing;
  for (auto part = folder; !part.empty() && !isFolder(part); part = part.parent_path()) {
    if (!part.has_filename() && part.has_relative_path()) continue;
    if (part == part.root_path()) break;
    missing.push_back(part);
  }
  std::error_code ec;
  std::filesystem::create_directories(platform::systemPath(folder), ec);
  if (ec) throwCannotCreate(folder, ec);
  // Each new folder, then the one that held the first of them: the names of
  // the whole chain are on the disk. Another process may have made some of
  // them meanwhile; flushing them again costs little.
  for (const auto& made : missing) flushFolder(made);
  if (!missing.empty()) flushFolder(parentOf(missing.back()));
}

}  // namespace korvalt
