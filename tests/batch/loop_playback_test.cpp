// The order a looped sound's frames are played in, for each loop mode.

#include <gtest/gtest.h>

#include <vector>

#include "batch/loop_playback.h"

namespace korvalt {
namespace {

TEST(LoopPlayback, LeadInThenTheLoopAsItsModeTurnsIt) {
  struct Case {
    LoopMode mode;
    std::uint64_t start, end, leadIn;
    std::vector<std::uint64_t> frames;  // the first ones played
  };
  const Case cases[] = {
      {LoopMode::forward, 10, 13, 2, {8, 9, 10, 11, 12, 10, 11, 12, 10}},
      {LoopMode::unknown, 10, 13, 2, {8, 9, 10, 11, 12, 10, 11, 12, 10}},
      {LoopMode::backward, 10, 13, 2, {8, 9, 10, 11, 12, 12, 11, 10, 12, 11}},
      {LoopMode::alternating, 10, 13, 2, {8, 9, 10, 11, 12, 11, 10, 11, 12, 11, 10}},
      {LoopMode::alternating, 10, 11, 1, {9, 10, 10, 10}},
      // No lead-in before the sound's first frame.
      {LoopMode::forward, 1, 3, 5, {0, 1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SoundLoop loop;
    loop.start = c.start;
    loop.end = c.end;
    loop.mode = c.mode;
    const LoopPlayback playback = loopPlayback(loop, c.leadIn);
    std::vector<std::uint64_t> played;
    for (std::uint64_t n = 0; n < c.frames.size(); ++n) played.push_back(playback.frameAt(n));
    EXPECT_EQ(played, c.frames);
  }
  // Far into an endless loop.
  SoundLoop loop;
  loop.start = 1000;
  loop.end = 1100;
  EXPECT_EQ(loopPlayback(loop, 10).frameAt(110 + 100ULL * 1000000000ULL + 7), 1007U);
}

}  // namespace
}  // namespace korvalt
