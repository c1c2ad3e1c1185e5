#include "cli/cancel_signal.h"

#include <atomic>

#include "platform/system.h"

namespace korvalt::cli {

namespace {

// Lock-free, so the handler may set it and any thread may read it.
std::atomic<bool> cancelFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onStop() { cancelFlag.store(true); }

}  // namespace

void installCancelHandlers() { platform::onStopRequest(onStop); }

bool cancelRequested() { return cancelFlag.load(); }

}  // namespace korvalt::cli
