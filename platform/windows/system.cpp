#include "platform/system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_error.h"

namespace korvalt::platform {

std::vector<std::string> programArguments(int, char**) {
  // argv is in the ANSI code page, which cannot hold every name.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8Text(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void prepareConsoleProgram() {
  ::SetConsoleOutputCP(CP_UTF8);
  // The same bytes as on other systems: lines end in \n, not \r\n.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // The C library writes an unbuffered stream a byte at a time, and the
  // console reads each write alone: a character of several UTF-8 bytes would
  // come out as replacement marks. Buffered, each flush is one write.
  for (std::FILE* stream : {stdout, stderr}) {
    if (isTerminal(stream)) std::setvbuf(stream, nullptr, _IOFBF, 64 * 1024);
  }
  // Error boxes for a missing disk and the like would stop a batch.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

unsigned usableCores() { return std::thread::hardware_concurrency(); }

namespace {
HANDLE handleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))); }
}  // namespace

// _isatty is true for any character device (NUL too); a console has a mode.
bool isTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

std::size_t terminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(handleOf(stream), &info) == 0) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

namespace {
void (*stopHandler)() = nullptr;
volatile LONG stopRequests = 0;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The second request goes to the default handler, which ends the process.
      if (::InterlockedIncrement(&stopRequests) > 1) return FALSE;
      if (stopHandler != nullptr) stopHandler();
      // A closing console ends the process when this returns: give the batch
      // a moment to remove the output in progress.
      if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) ::Sleep(2000);
      return TRUE;
    default:
      return FALSE;
  }
}
}  // namespace

void onStopRequest(void (*stop)()) {
  stopHandler = stop;
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

std::string userInterfaceLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return {};
  std::string language = utf8Text(name);
  for (char& c : language) {
    if (c == '-') c = '_';
  }
  return language;
}

std::string errorText(const std::error_code& error) {
  const std::error_code portable = portableError(error);
  if (portable.category() == std::generic_category()) return std::strerror(portable.value());
  return portable.message();
}

std::error_code portableError(const std::error_code& error) {
  if (error.category() != std::system_category()) return error;
  const int number = errnoOfWindowsError(static_cast<unsigned long>(error.value()));
  return number != 0 ? std::error_code(number, std::generic_category()) : error;
}

std::error_code lastWriteError() {
  const int number = errno;
  if (number == EINVAL) {
    const int system = errnoOfWindowsError(::GetLastError());
    if (system != 0) return {system, std::generic_category()};
  }
  return {number, std::generic_category()};
}

bool namesMayIgnoreCase() { return true; }

namespace {

bool startsWith(std::wstring_view text, std::wstring_view start) { return text.substr(0, start.size()) == start; }

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Already in the form the system takes as it is: \\?\ or the device form.
bool inSystemForm(std::wstring_view text) { return startsWith(text, LR"(\\?\)") || startsWith(text, LR"(\\.\)"); }

std::wstring currentFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
}

// The full path, with "." and ".." taken out and backslashes only. It is put
// together from its names as they are, so that a name ending in a dot or a
// space keeps it (the system's own resolution drops them); only a path
// relative to a drive's own current folder ("D:take.wav") is resolved by the
// system.
std::wstring fullPathText(const std::filesystem::path& path, std::error_code& ec) {
  const std::wstring& text = path.native();
  const bool fromDrive = text.size() >= 3 && text[1] == L':' && isSeparator(text[2]);
  const bool fromShare = text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]);
  std::filesystem::path full;
  if (fromShare) {
    // The path's own normal form would take one of the two leading
    // separators away: the server and the rest are normalised alone.
    return LR"(\\)" + std::filesystem::path(text.substr(2)).lexically_normal().make_preferred().native();
  }
  if (fromDrive) {
    full = path;
  } else if (!path.has_root_name()) {
    const std::wstring current = currentFolder();
    if (current.empty()) {
      ec = lastWindowsError();
      return {};
    }
    // A path from the root ("\take.wav") lies on the current folder's drive.
    const std::filesystem::path here(current);
    full = path.has_root_directory() ? here.root_name() / path : here / path;
  } else {
    const DWORD size = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    std::wstring resolved(size, L'\0');
    const DWORD length = size == 0 ? 0 : ::GetFullPathNameW(text.c_str(), size, resolved.data(), nullptr);
    if (length == 0 || length >= size) {
      ec = lastWindowsError();
      return {};
    }
    resolved.resize(length);
    return resolved;
  }
  return full.lexically_normal().make_preferred().native();
}

}  // namespace

std::filesystem::path systemPath(const std::filesystem::path& path) {
  if (path.empty() || inSystemForm(path.native())) return path;
  std::error_code ec;
  const std::wstring full = fullPathText(path, ec);
  if (ec || full.empty()) return path;
  if (startsWith(full, LR"(\\)")) return std::filesystem::path(LR"(\\?\UNC\)" + full.substr(2));
  return std::filesystem::path(LR"(\\?\)" + full);
}

// A \\?\ path of a drive or a share comes back in its plain form, which the
// path's own operations (parent, relative path) take apart correctly; the
// system calls get the \\?\ form again through systemPath.
std::filesystem::path absolutePath(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  const std::wstring& text = path.native();
  if (startsWith(text, LR"(\\?\UNC\)")) return std::filesystem::path(LR"(\\)" + text.substr(8));
  if (startsWith(text, LR"(\\?\)") && text.size() >= 7 && text[5] == L':' && text[6] == L'\\') {
    return std::filesystem::path(text.substr(4));
  }
  if (path.empty() || inSystemForm(text)) return path;
  std::wstring full = fullPathText(path, ec);
  if (ec) return {};
  return std::filesystem::path(std::move(full));
}

bool reservedName(const std::filesystem::path& name) {
  std::wstring base = name.filename().native();
  base.resize(std::min(base.size(), base.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  if (base.size() != 4 || (!startsWith(base, L"COM") && !startsWith(base, L"LPT"))) return false;
  // COM1 to COM9 and LPT1 to LPT9, and the superscript digits 1 to 3 the system also takes.
  const wchar_t digit = base[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// Asked, not opened; through the \\?\ form, at any length.
std::error_code readAccess(const std::filesystem::path& path) {
  if (::GetFileAttributesW(systemPath(path).c_str()) == INVALID_FILE_ATTRIBUTES) return lastWindowsError();
  return {};
}

std::filesystem::path executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace korvalt::platform
