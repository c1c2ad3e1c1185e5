#pragma once
// The seam of a loop as a sampler plays it: the frames before the point
// where playback turns or jumps, then the frames it plays next.

#include <cstdint>
#include <vector>

#include "engine/mapped_file.h"
#include "engine/sound.h"

namespace korvalt {

struct LoopSplice {
  // The frames played, in playing order; the seam lies between
  // frames[seam - 1] and frames[seam].
  std::vector<std::uint64_t> frames;
  std::size_t seam = 0;
  // Each channel's levels of those frames.
  std::vector<std::vector<float>> levels;
};

// Up to around frames on either side of the seam, no more than the loop
// holds: a forward loop (and one of a mode not known) ends at its last frame
// and goes on at its start, a backward loop ends at its start and goes on
// at its last frame, an alternating loop turns at its end. A loop outside
// the frames present, or an empty one, gives no frames.
LoopSplice loopSplice(const MappedFile& mapped, const Sound& sound, const SoundLoop& loop, std::uint64_t around);

}  // namespace korvalt
