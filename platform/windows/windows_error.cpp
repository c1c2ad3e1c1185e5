/*
 * Turns Windows error codes into std::error_code values and filesystem_error exceptions. A code
 * read from GetLastError() goes through one switch; if that finds an errno number, the error
 * carries it in the generic category, otherwise it keeps the raw code in the system category. The
 * throwing functions add a message and a path. Later Windows calls on the same thread can
 * overwrite the code, so ask for it directly after the failed call.
 */
#include "platform/windows/windows_error.h"

#include <windows.h>

#include <cerrno>

namespace korvalt::platform {

int errnoOfWindowsError(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ENOSYS;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NOT_READY:
    case ERROR_SWAPERROR:
      return EIO;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    // Zero means "no match", which lastWindowsError() tests for, so no case above may return it.
    default:
      return 0;
  }
}

std::error_code lastWindowsError() {
  const DWORD code = ::GetLastError();
  const int number = errnoOfWindowsError(code);
  // ERROR_SHARING_VIOLATION becomes EACCES here and so equals std::errc::permission_denied.
  if (number != 0) return {number, std::generic_category()};
  // The raw number stays with the category that can describe it.
  return {static_cast<int>(code), std::system_category()};
}

void throwFileError(const char* what, const std::filesystem::path& path, std::error_code error) {
  throw std::filesystem::filesystem_error(what, path, error);
}

void throwLastWindowsError(const char* what, const std::filesystem::path& path) {
  throwFileError(what, path, lastWindowsError());
}

}  // namespace korvalt::platform
