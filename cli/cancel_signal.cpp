#include "cancel_signal.h"

#include <csignal>

namespace korvalt::cli {

namespace {

volatile std::sig_atomic_t cancelFlag = 0;

extern "C" void onCancelSignal(int) { cancelFlag = 1; }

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

bool cancelRequested() { return cancelFlag != 0; }

}  // namespace korvalt::cli
