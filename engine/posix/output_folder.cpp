#include "engine/output_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/conversion_error.h"
#include "engine/file_descriptor.h"
#include "engine/posix/file_calls.h"

namespace korvalt {

void flushFolder(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  FileDescriptor fd;
  do {
    fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  } while (!fd && errno == EINTR);
  // A folder one may write in but not read (a drop box) cannot be opened
  // for the flush; its names are left to the file system's own journal
  // rather than failing outputs that are in place.
  if (!fd && (errno == EACCES || errno == EPERM)) return;
  if (!fd) throw WriteError("cannot flush folder", path, std::error_code(errno, std::system_category()));
  int result;
  do {
    result = detail::flushToDisk(fd.get());
  } while (result != 0 && errno == EINTR);
  // A few file systems (some network and foreign ones) cannot flush a
  // folder: they keep their names by their own means.
  if (result != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP) {
    throw WriteError("cannot flush folder", path, std::error_code(errno, std::system_category()));
  }
}

}  // namespace korvalt
