/*
 * Starts a program with fork and exec, collects what it prints and reports how it ended.
 * runProgram opens three close-on-exec pipes before the fork: two bring back the child's stdout
 * and stderr, the third an errno if the child fails before the program takes over. The parent
 * drains both outputs until end of file or the deadline, then reaps the child, and after that
 * reads the status pipe, which tells a failed start from a program that itself exits with 127. The
 * two lookup functions consult PATH and the user database and start nothing.
 */
#include "tests/interop/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace korvalt::interop {

namespace {

// The child's half: limits, identity, redirections, then the program. Only
// async-signal-safe calls from here on.
[[noreturn]] void execChild(const std::vector<char*>& args, const RunOptions& options, int outFd, int errFd,
                            int statusFd) {
  ::dup2(outFd, STDOUT_FILENO);
  ::dup2(errFd, STDERR_FILENO);
  const int devNull = ::open("/dev/null", O_RDONLY);
  if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
  // An ignored signal stays ignored across exec and resource limits are inherited, so both
  // settings made here reach the program.
  if (options.fileSizeLimit) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    limit.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);
    limit.rlim_max = static_cast<rlim_t>(*options.fileSizeLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      const int error = errno;
      (void)!::write(statusFd, &error, sizeof error);
      ::_exit(127);
    }
  }
  if (options.gid || options.uid) {
    // Groups go first and the uid last: once setuid has given up root, the process may no longer
    // change its groups.
    if (::setgroups(0, nullptr) != 0 || (options.gid && ::setgid(*options.gid) != 0) ||
        (options.uid && ::setuid(*options.uid) != 0)) {
      const int error = errno;
      (void)!::write(statusFd, &error, sizeof error);
      ::_exit(127);
    }
  }
  ::execvp(args[0], args.data());
  // execvp returns only on failure. On success O_CLOEXEC closes statusFd, and the parent reads end
  // of file instead of an errno.
  const int error = errno;
  (void)!::write(statusFd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::string RunResult::describe() const {
  std::ostringstream text;
  if (!started) {
    text << "could not be started: " << err;
    return text.str();
  }
  if (timedOut) text << "timed out";
  else if (signal != 0) text << "killed by signal " << signal << " (" << ::strsignal(signal) << ")";
  else text << "exit " << exitCode;
  text << "\n--- stdout:\n" << out.substr(0, 4000) << "\n--- stderr:\n" << err.substr(0, 4000);
  return text.str();
}

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  // execvp wants mutable pointers, so args points into these copies; owned must not change or go
  // out of scope before the fork.
  std::vector<std::string> owned = argv;
  std::vector<char*> args;
  for (auto& a : owned) args.push_back(a.data());
  args.push_back(nullptr);

  int outPipe[2], errPipe[2], statusPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(statusPipe, O_CLOEXEC) != 0) {
    result.started = false;
    result.err = std::strerror(errno);
    return result;
  }

  const pid_t pid = ::fork();
  if (pid < 0) {
    result.started = false;
    result.err = std::strerror(errno);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], statusPipe[0], statusPipe[1]}) ::close(fd);
    return result;
  }
  if (pid == 0) execChild(args, options, outPipe[1], errPipe[1], statusPipe[1]);

  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(statusPipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  if (options.whenOutputHalfFull) {
    // The call returns the real capacity: with 4096 the loop waits for 2048 unread bytes. If it
    // fails, size is negative, the loop is skipped and the callback runs at once.
    const int size = ::fcntl(outPipe[0], F_SETPIPE_SZ, 4096);
    for (int held = 0; size > 0 && held < size / 2 && std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (::ioctl(outPipe[0], FIONREAD, &held) != 0) break;
      siginfo_t ended{};
      // WNOWAIT leaves the child to be reaped by waitpid below. A program that ends before half
      // filling the pipe stops the wait here.
      if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) break;
    }
    options.whenOutputHalfFull();
  }
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other stream can go on alone. A hang-up alone
        // doesn't close a stream: reading continues until read returns 0, so buffered output is
        // kept.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int execError = 0;
  // The child is gone by now, so this read cannot block on it: a whole int is the errno of a
  // failed start, end of file means the program ran.
  if (::read(statusPipe[0], &execError, sizeof execError) == static_cast<ssize_t>(sizeof execError)) {
    result.started = false;
    result.err = std::string("cannot run ") + argv.front() + ": " + std::strerror(execError);
  }
  ::close(statusPipe[0]);

  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    // The kill was runProgram's own, so it is reported as timedOut and not as a signal as well.
    if (result.timedOut && result.signal == SIGKILL) result.signal = 0;
  }
  return result;
}

std::optional<std::filesystem::path> findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return std::filesystem::path(name);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::optional<UserIds> unprivilegedUser() {
  for (const char* name : {"nobody", "daemon"}) {
    if (const struct passwd* user = ::getpwnam(name); user != nullptr && user->pw_uid != 0) {
      return UserIds{user->pw_uid, user->pw_gid};
    }
  }
  return std::nullopt;
}

}  // namespace korvalt::interop
