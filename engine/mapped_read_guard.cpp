#include "mapped_read_guard.h"

#include <signal.h>

#include <cerrno>
#include <mutex>

namespace korvalt {

namespace {

struct sigaction previousAction {};

void onBusError(int number, siginfo_t* info, void* context) {
  if (sigjmp_buf* target = detail::mappedReadTarget()) siglongjmp(*target, 1);
  // Not ours: hand the signal to whoever had it before, or let it end the
  // process as it would have without us.
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(number, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN &&
      previousAction.sa_handler != nullptr) {
    previousAction.sa_handler(number);
    return;
  }
  ::signal(number, SIG_DFL);
}

}  // namespace

namespace detail {

sigjmp_buf*& mappedReadTarget() {
  thread_local sigjmp_buf* target = nullptr;
  return target;
}

void installBusErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &action, &previousAction);
  });
}

}  // namespace detail

}  // namespace korvalt
