#include "engine/file_identity.h"

#include <windows.h>

#include "platform/system.h"

namespace korvalt {

// The volume's serial number and the file's index: the same for every
// spelling of the path, whatever the case of its letters.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  HANDLE handle =
      ::CreateFileW(platform::systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace korvalt
