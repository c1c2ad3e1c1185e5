#include "batch/loop_playback.h"

namespace korvalt {

LoopPlayback loopPlayback(const SoundLoop& loop, std::uint64_t leadIn) {
  return {loop.start > leadIn ? loop.start - leadIn : 0, loop};
}

std::uint64_t LoopPlayback::frameAt(std::uint64_t n) const {
  // The first pass plays straight on from the lead-in to the loop's end.
  const std::uint64_t firstPass = loop.end - first;
  if (n < firstPass) return first + n;
  const std::uint64_t length = loop.end - loop.start;
  const std::uint64_t after = n - firstPass;
  switch (loop.mode) {
    case LoopMode::backward:
      return loop.end - 1 - after % length;
    case LoopMode::alternating: {
      if (length == 1) return loop.start;
      // Back down to the start, then up to the end, each end played once.
      const std::uint64_t turn = length - 1;
      const std::uint64_t at = after % (2 * turn);
      return at < turn ? loop.end - 2 - at : loop.start + 1 + (at - turn);
    }
    case LoopMode::forward:
    case LoopMode::unknown:
      break;
  }
  return loop.start + after % length;
}

}  // namespace korvalt
