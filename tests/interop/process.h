#pragma once
// Runs another program with captured output, a time limit and, where a test
// needs them, a file size limit or another user's identity.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalt::interop {

struct RunOptions {
  std::chrono::milliseconds timeout{60000};
  // RLIMIT_FSIZE in bytes; SIGXFSZ is ignored so that a write past it fails
  // with EFBIG instead of killing the program, as on a full disk.
  std::optional<std::uint64_t> fileSizeLimit;
  // Runs the program as this user and group (only possible as root).
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  // Called once the program's standard output, then a pipe of the smallest
  // size left unread, is half full: from then on the program can write no
  // more than the other half before it must wait for the call to return.
  std::function<void()> whenOutputHalfFull;
};

struct RunResult {
  int exitCode = -1;      // the exit status, or -1 when killed by a signal
  int signal = 0;         // the signal that ended the program, 0 if none
  bool timedOut = false;  // killed after the time limit
  bool started = true;    // false when the program could not be run at all
  std::string out;        // standard output, bytes as they came
  std::string err;        // standard error

  bool exitedWith(int code) const { return !timedOut && signal == 0 && exitCode == code; }
  // One line for a failure message: how it ended and what it printed.
  std::string describe() const;
};

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The program's path when it is found on PATH (or given with a slash and executable).
std::optional<std::filesystem::path> findProgram(const std::string& name);

// The uid and gid of an unprivileged user to run as when the tests run as
// root, so that permission tests still mean something; empty if there is none.
struct UserIds {
  uid_t uid;
  gid_t gid;
};
std::optional<UserIds> unprivilegedUser();

}  // namespace korvalt::interop
