#include "platform/folder_listing.h"

namespace korvalt::platform {

std::vector<FolderEntry> listFolder(const std::filesystem::path& folder, std::error_code& ec) {
  std::vector<FolderEntry> entries;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // The link itself, not its target: links inside a walk are never followed.
    std::error_code statusError;
    const std::filesystem::file_status status = it->symlink_status(statusError);
    entries.push_back({it->path().filename(), !statusError && std::filesystem::is_directory(status), false});
  }
  return entries;
}

}  // namespace korvalt::platform
