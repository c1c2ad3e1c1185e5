/*
 * Keeps one process-wide count of held cores, which each CoreShare raises on construction and
 * lowers by the same amount on destruction.
 */
#include "engine/core_share.h"

#include <algorithm>
#include <atomic>

#include "platform/system.h"

namespace korvalt {

namespace {

std::atomic<unsigned>& heldCores() {
  static std::atomic<unsigned> held{0};
  return held;
}

}  // namespace

unsigned usableCores() { return std::max(1U, platform::usableCores()); }

CoreShare::CoreShare(unsigned wanted) {
  static const unsigned cores = usableCores();
  std::atomic<unsigned>& held = heldCores();
  unsigned before = held.load();
  unsigned granted = 0;
  // A failed exchange reloads before, so the grant is worked out afresh. With 8 cores, 6 held and
  // 4 wanted, it is 2.
  do {
    granted = std::min(wanted, before < cores ? cores - before : 0);
  } while (granted != 0 && !held.compare_exchange_weak(before, before + granted));
  count_ = granted;
}

CoreShare::~CoreShare() {
  if (count_ != 0) heldCores().fetch_sub(count_);
}

}  // namespace korvalt
