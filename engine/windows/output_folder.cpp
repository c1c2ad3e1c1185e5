#include "engine/output_folder.h"

#include <windows.h>

#include "platform/system.h"

namespace korvalt {

// NTFS journals its names itself and a renamed file's name is committed with
// the journal; a folder can be flushed only through a handle opened for
// writing with backup semantics, which some file systems and users do not
// get. So the flush is tried and its failure is no error.
void flushFolder(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  HANDLE handle = ::CreateFileW(platform::systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(handle);
  ::CloseHandle(handle);
}

}  // namespace korvalt
