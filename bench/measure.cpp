// bench_measure LOG COMMAND [ARG...]
// Runs COMMAND with its standard output and error going to LOG and prints one
// line: wall seconds, peak resident KiB, exit status, CPU seconds (user and
// system) and context switches (voluntary and involuntary). The wall time is taken
// with the monotonic clock around spawn and wait (GNU time rounds to 10 ms,
// too coarse for a copy of a few hundred milliseconds); the peak comes from
// wait4 and covers the command's waited-for children as well, so a shell
// loop reports its largest child; the CPU time and the context switches, from
// the same accounting, are the sums over all of its threads and children.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: bench_measure LOG COMMAND [ARG...]\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "bench_measure: %s: %s\n", argv[2], std::strerror(error));
    return 127;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench_measure: wait4");
      return 127;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);

  const double seconds =
      static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto secondsOf = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  const double cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  std::printf("%.6f %ld %d %.6f %ld\n", seconds, usage.ru_maxrss, code, cpu, usage.ru_nvcsw + usage.ru_nivcsw);
  return 0;
}
