#include "cli/cancel_signal.h"

#include <atomic>
#include <cstdlib>

#ifndef _WIN32
#include <csignal>
#endif

#include "platform/system.h"

namespace korvalt::cli {

namespace {

// Lock-free, so the handler may set it and any thread may read it.
std::atomic<bool> cancelFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifndef _WIN32
extern "C" void onSecondSignal(int) { std::_Exit(kInterruptedStatus); }

// The first signal's handler was reset on the way in: the next signal ends
// the program with the status of a stopped batch rather than by the signal.
void endOnNextSignal() {
  struct sigaction action {};
  action.sa_handler = onSecondSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}
#else
void endOnNextSignal() {}
#endif

void onStop() {
  cancelFlag.store(true);
  endOnNextSignal();
}

}  // namespace

void installCancelHandlers() { platform::onStopRequest(onStop); }

bool cancelRequested() { return cancelFlag.load(); }

}  // namespace korvalt::cli
