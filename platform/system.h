#pragma once
// The few calls that differ between Linux, macOS and Windows, for the layers
// above: the process and its console, the terminal, error texts and where
// the program lives. Paths and texts are UTF-8 on every system; each unit
// turns them into what its system wants.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace korvalt::platform {

// The command line's arguments after the program's name, as UTF-8 (on
// Windows taken from the wide command line, not from argv's code page).
std::vector<std::string> programArguments(int argc, char** argv);

// Readies a command-line program: console output takes UTF-8, and a write
// past a file-size limit or into a closed pipe fails (EFBIG, EPIPE) instead
// of ending the process.
void prepareConsoleProgram();

// True when stream is an interactive terminal or console.
bool isTerminal(std::FILE* stream);

// The terminal's width in columns; 0 when it cannot be told.
std::size_t terminalColumns(std::FILE* stream);

// Calls stop on an interrupt, terminate or hang-up request (Ctrl+C,
// Ctrl+Break or the console closing on Windows). On POSIX systems stop is
// called from the signal handler for every request and decides what a second
// one does, so it may only use what a signal handler may; on Windows it is
// called for the first request and a second one ends the program at once.
void onStopRequest(void (*stop)());

// The text of an error as the user reads it. Errors of the C library and of
// the system read the same on every system ("No space left on device").
std::string errorText(const std::error_code& error);

// The same error with the C library's number where the system has its own
// (Windows error codes); unchanged elsewhere.
std::error_code portableError(const std::error_code& error);

// The error of the C library's last failed write to a stream, as on Linux:
// a closed pipe is EPIPE on Windows too (its C library says EINVAL).
std::error_code lastWriteError();

// Whether the file at path may be opened for reading, asked without
// opening it (opening a device or a FIFO can block or act on it).
std::error_code readAccess(const std::filesystem::path& path);

// True where file systems commonly compare names without regard to case
// (Windows, and macOS's default volumes): there whether two names are one is
// asked of the file system. False on Linux, where names are compared exactly.
bool namesMayIgnoreCase();

// The path as the system's file calls take it at any length. On Windows the
// full path in its \\?\ form (\\?\UNC\ for a share), so that names past
// 260 characters, and names ending in a dot or a space, reach the file
// system as they are; a path already in that form stays. Unchanged elsewhere.
std::filesystem::path systemPath(const std::filesystem::path& path);

// The path made absolute as the system does it, ec set when it cannot be.
// On Windows a \\?\ path of a drive or a share comes back in its plain form
// (\\?\D:\Pads is D:\Pads, \\?\UNC\server\share is \\server\share).
std::filesystem::path absolutePath(const std::filesystem::path& path, std::error_code& ec);

// True where the name is one Windows keeps for a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, with any extension and any case, trailing dots
// and spaces aside: "nul.aif", "prn .wav"); always false on other systems.
bool reservedName(const std::filesystem::path& name);

// How the user's locale groups a number's digits: the separator as UTF-8
// and the group sizes from the right in the C library's form (lconv's
// grouping); no separator where numbers are not grouped. On Windows taken
// from the locale as Unicode, not in the code page.
struct DigitGrouping {
  std::string separator;
  std::string grouping;
};
DigitGrouping digitGrouping();

// The user's interface language as the system tells it ("de_DE"), for
// catalogs chosen without the C library's gettext; empty where the locale's
// environment is all there is.
std::string userInterfaceLanguage();

// The cores this process may run on: on Linux those of its CPU affinity
// mask (taskset, a container's cpuset), elsewhere the machine's; 0 when it
// cannot be told.
unsigned usableCores();

// The running program's file; empty when it cannot be found.
std::filesystem::path executablePath();

}  // namespace korvalt::platform
