#include "cli/cancel_signal.h"

#include <atomic>
#include <cstdlib>

#include "platform/system.h"

namespace korvalt::cli {

namespace {

// Lock-free, so the handler may set it and any thread may read it.
std::atomic<bool> cancelFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The second request ends the program with the status of a stopped batch
// rather than by the signal.
void onStop() {
  if (cancelFlag.exchange(true)) std::_Exit(kInterruptedStatus);
}
}  // namespace

void installCancelHandlers() { platform::onStopRequest(onStop); }

bool cancelRequested() { return cancelFlag.load(); }

}  // namespace korvalt::cli
