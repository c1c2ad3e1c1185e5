#pragma once
// Windows error codes as the C library's error numbers, so that an error
// reads the same on every system and compares with std::errc.

#include <filesystem>
#include <system_error>

namespace korvalt::platform {

// The errno value of a GetLastError() code; 0 when there is none.
int errnoOfWindowsError(unsigned long code);

// The error of the last failed Windows call, as a C library error where
// there is one.
std::error_code lastWindowsError();

// Throws std::filesystem::filesystem_error for path with error, or with the
// last failed Windows call's error.
[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, std::error_code error);
[[noreturn]] void throwLastWindowsError(const char* what, const std::filesystem::path& path);

}  // namespace korvalt::platform
