#include "platform/system.h"

#ifdef __linux__
#include <sched.h>
#endif
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <thread>

namespace korvalt::platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void prepareConsoleProgram() {
  std::signal(SIGXFSZ, SIG_IGN);
  // A closed pipe fails the write with EPIPE, which stops the batch and
  // removes the outputs in progress, rather than the signal ending it.
  std::signal(SIGPIPE, SIG_IGN);
}

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::size_t terminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

unsigned usableCores() {
#ifdef __linux__
  // A mask wider than cpu_set_t (over 1024 CPUs) fails; the count below is
  // then all there is.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
#endif
  return std::thread::hardware_concurrency();
}

namespace {
void (*stopHandler)() = nullptr;
extern "C" void onStopSignal(int) {
  if (stopHandler != nullptr) stopHandler();
}
}  // namespace

void onStopRequest(void (*stop)()) {
  stopHandler = stop;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls keep a write in progress from failing with EINTR.
  // The handler stays for the second signal too: reset on entry, a second
  // one reaching another thread before the stop handler has run would end
  // the process by the signal.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal: stop the same way, so the output in progress is removed.
  sigaction(SIGHUP, &action, nullptr);
}

std::string userInterfaceLanguage() { return {}; }

std::string errorText(const std::error_code& error) { return error.message(); }

std::error_code portableError(const std::error_code& error) { return error; }

std::error_code lastWriteError() { return {errno, std::generic_category()}; }

std::filesystem::path systemPath(const std::filesystem::path& path) { return path; }

std::filesystem::path absolutePath(const std::filesystem::path& path, std::error_code& ec) {
  return std::filesystem::absolute(path, ec);
}

bool reservedName(const std::filesystem::path&) { return false; }

// The C library's, in the locale's character set (UTF-8 in a UTF-8 locale).
DigitGrouping digitGrouping() {
  const lconv* conv = std::localeconv();
  return {conv->thousands_sep != nullptr ? conv->thousands_sep : "", conv->grouping != nullptr ? conv->grouping : ""};
}

bool namesMayIgnoreCase() {
#ifdef __APPLE__
  return true;
#else
  return false;
#endif
}

std::error_code readAccess(const std::filesystem::path& path) {
  if (::access(path.c_str(), R_OK) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace korvalt::platform
