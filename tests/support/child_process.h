#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test
// process itself: resource limits, signal dispositions, a changed user.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace korvalt::test {

// The child's exit status (0 to 255), or -1 when it did not exit normally.
// body runs in the child only; an exception there gives 255.
inline int runInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace korvalt::test
