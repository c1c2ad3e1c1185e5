/*
 * Identifies a file by device and inode, following links; when stat fails there is no identity.
 */
#include "engine/file_identity.h"

#include <sys/stat.h>

namespace korvalt {

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace korvalt
