#include "platform/folder_listing.h"

#include <windows.h>

#include <string>

#include "platform/system.h"
#include "platform/windows/windows_error.h"

namespace korvalt::platform {

// The C library's folder listing takes names of at most 260 characters and
// lists another folder past them; FindFirstFileExW through the \\?\ form
// takes any length and gives each entry's attributes with its name.
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder, std::error_code& ec) {
  ec.clear();
  std::vector<FolderEntry> entries;
  std::wstring pattern = systemPath(folder).native();
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root folder has no "." entry: empty.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) ec = lastWindowsError();
    return entries;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD attributes = found.dwFileAttributes;
    // A reparse point (a link or a junction) is not followed, as a link is not on other systems.
    const bool folderItself =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    const bool hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    entries.push_back({std::filesystem::path(std::wstring(name)), folderItself, hidden});
  } while (::FindNextFileW(search, &found) != 0);
  if (::GetLastError() != ERROR_NO_MORE_FILES) ec = lastWindowsError();
  ::FindClose(search);
  return entries;
}

}  // namespace korvalt::platform
