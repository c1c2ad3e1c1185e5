/*
 * Checks the one-line description of a sound and the two helpers for its bit depth and channel
 * count. The expected strings are exact, so separators, order and wording are all fixed here.
 */
#include "engine/summary.h"

#include <gtest/gtest.h>

namespace korvalt {
namespace {

TEST(SummaryText, PiecesInOrder) {
  const struct {
    // Odd values are printed as they come, not refused: 0 bits, 0 channels and -1 channels each
    // have a row.
    std::int64_t bits, channels;
    std::uint32_t rate;
    // Without a root key the cents are left out too, as the row with 30 cents shows.
    std::optional<std::int64_t> rootKey;
    // A count of zero or less drops its piece, and the plural stays at one: "1 loops".
    std::int64_t cents, loops, markers, cues;
    const char* text;
  } cases[] = {
      {24, 2, 44100, 60, 12, 2, 0, 3, "24-bit, stereo, 44100 Hz, root key 60 (+12 ct), 2 loops, 3 cue points"},
      {16, 1, 22050, std::nullopt, 0, 0, 0, 0, "16-bit, mono, 22050 Hz"},
      {16, 0, 8000, std::nullopt, 0, 0, 0, 0, "16-bit, 0 channels, 8000 Hz"},
      {16, -1, 8000, std::nullopt, 0, 0, 0, 0, "16-bit, -1 channels, 8000 Hz"},
      {12, 6, 48000, std::nullopt, 0, 0, 0, 0, "12-bit, 6 channels, 48000 Hz"},
      {0, 1, 1, std::nullopt, 0, 0, 0, 0, "0-bit, mono, 1 Hz"},
      {16, 1, 44100, 60, 0, 0, 0, 0, "16-bit, mono, 44100 Hz, root key 60"},
      {16, 1, 44100, 59, -3, 0, 0, 0, "16-bit, mono, 44100 Hz, root key 59 (-3 ct)"},
      {16, 1, 44100, 60, -50, 0, 0, 0, "16-bit, mono, 44100 Hz, root key 60 (-50 ct)"},
      {16, 1, 44100, std::nullopt, 30, 0, 0, 0, "16-bit, mono, 44100 Hz"},
      {16, 1, 44100, std::nullopt, 0, 1, 1, 1, "16-bit, mono, 44100 Hz, 1 loops, 1 markers, 1 cue points"},
      {16, 1, 44100, std::nullopt, 0, -1, 0, -5, "16-bit, mono, 44100 Hz"},
      {8, 2, 96000, 72, 0, 2, 4, 0, "8-bit, stereo, 96000 Hz, root key 72, 2 loops, 4 markers"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summaryText(c.bits, c.channels, c.rate, c.rootKey, c.cents, c.loops, c.markers, c.cues), c.text);
  }
}

TEST(SummaryPieces, BitDepthAndChannels) {
  EXPECT_EQ(bitDepthText(40), "40-bit");
  EXPECT_EQ(bitDepthText(-1), "-1-bit");
  EXPECT_EQ(channelCountText(1), "mono");
  EXPECT_EQ(channelCountText(2), "stereo");
  EXPECT_EQ(channelCountText(3), "3 channels");
}

}  // namespace
}  // namespace korvalt
