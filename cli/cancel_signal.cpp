#include "cancel_signal.h"

#include <atomic>
#include <csignal>

namespace korvalt::cli {

namespace {

// Lock-free, so the handler may set it and any thread may read it.
std::atomic<bool> cancelFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onCancelSignal(int) { cancelFlag.store(true); }

}  // namespace

void installCancelHandlers() {
  struct sigaction action {};
  action.sa_handler = onCancelSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls keep a write in progress from failing with EINTR;
  // the handler resets itself so a second signal is not ignored.
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal: stop the same way, so the output in progress is removed.
  sigaction(SIGHUP, &action, nullptr);
}

bool cancelRequested() { return cancelFlag.load(); }

}  // namespace korvalt::cli
