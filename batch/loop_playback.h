#pragma once
// The order a sampler plays a looped sound's frames in: from a lead-in
// before the loop through to its end, then the loop again and again as its
// mode turns it.

#include <cstdint>

#include "engine/sound.h"

namespace korvalt {

struct LoopPlayback {
  std::uint64_t first = 0;  // the lead-in's first frame
  SoundLoop loop;

  // The frame played n-th, from 0; the loop must hold at least one frame.
  std::uint64_t frameAt(std::uint64_t n) const;
};

// Starts up to leadIn frames before the loop's start, not before the sound's.
LoopPlayback loopPlayback(const SoundLoop& loop, std::uint64_t leadIn);

}  // namespace korvalt
