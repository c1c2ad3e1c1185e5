#include "platform/system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstring>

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

std::error_code readAccess(const std::filesystem::path& path) {
  if (::_waccess(path.c_str(), 4) != 0) return {errno, std::generic_category()};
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
