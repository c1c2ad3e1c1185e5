/*
 * Feeds hand-made WAV metadata to the mapping and checks the resulting AIFF markers, instrument
 * and warnings. Loops are turned into pairs of markers first and cue points take the ids that are
 * left, so marker ids, names and the instrument's loop references all depend on that order. One
 * table covers loops and cue points, another the root key, tuning and ranges, and two large inputs
 * drive the marker ids to their limit. The warnings are compared as exact text and in order, so
 * changing a message means changing the tables here.
 */
#include "engine/wav_to_aiff_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalt {
namespace {

using Strings = std::vector<std::string>;

// The end is the last frame played, as in the WAV chunk, so loop(20, 20) is one frame long. The
// cue id is 99 for each loop, which shows that marker names come from the position in the list and
// not from this id.
SampleLoop loop(std::uint32_t start, std::uint32_t end, std::uint32_t type = 0, std::uint32_t playCount = 0) {
  return {.cueID = 99, .type = type, .start = start, .end = end, .playCount = playCount};
}

// An AiffLoop is a play mode followed by the ids of the start and end markers. Mode 0 means no
// loop, and no marker has id 0.
constexpr AiffLoop kNoLoop{0, 0, 0};

struct LoopCase {
  const char* name;
  // The length of the sample data, against which loops and cue points are checked. A marker may
  // sit on this value itself, just behind the last frame.
  std::uint32_t frames;
  std::optional<std::vector<SampleLoop>> loops;  // absent: no `smpl` chunk
  std::vector<CuePoint> cues;
  std::vector<AiffMarker> markers;
  // True as soon as a sampler is present, even when it has no loops or only invalid ones; cue
  // points alone do not create an instrument.
  bool hasInstrument;
  // The first valid loop, not simply the first in the list. The second valid one becomes the
  // release loop, and later ones remain only as markers.
  AiffLoop sustain;
  AiffLoop release;
  // Counts the valid loops, including those beyond the two the instrument can hold.
  std::int64_t loopCount;
  Strings warnings;
};

// The WAV end is inclusive while an AIFF marker lies between frames, so 1000 to 1999 gives markers
// at 1000 and 2000. An end past the data is pulled back to the frame count, also for 0xFFFFFFFF,
// where adding one in 32 bits would wrap to 0. A loop is skipped when it starts at or after the
// frame count or ends before its start. Skipped loops still use up a number in the names but no
// marker ids.
TEST(MapWavMetadata, LoopsAndCuePoints) {
  // Types 0 and 1 become modes 1 and 2, and other types fall back to 1 with a warning. Loops may
  // share a position, as 100 in the three-loop row shows, but a cue point is dropped when its
  // position already has a marker. In the mixed row, cues 7 and 8 fall on the loop's markers at
  // 100 and 200, cue 10 repeats cue 9, and cue 11 lies past frame 1000; cues 9, 12 and 13 get ids
  // 3 to 5.
  const LoopCase cases[] = {
      {"forward loop", 48000, std::vector{loop(1000, 1999)}, {},
       {{1, 1000, "Loop 1 Start"}, {2, 2000, "Loop 1 End"}}, true, {1, 1, 2}, kNoLoop, 1, {}},
      {"end on the last frame", 4000, std::vector{loop(10, 3999)},
       {}, {{1, 10, "Loop 1 Start"}, {2, 4000, "Loop 1 End"}}, true, {1, 1, 2}, kNoLoop, 1, {}},
      {"end far beyond the data", 4000, std::vector{loop(10, 0xFFFFFFFF)},
       {}, {{1, 10, "Loop 1 Start"}, {2, 4000, "Loop 1 End"}}, true, {1, 1, 2}, kNoLoop, 1, {}},
      {"whole loop beyond the data", 4000, std::vector{loop(5000, 6000)}, {}, {}, true, kNoLoop, kNoLoop, 0,
       {"Loop 1 is invalid (start 5000, end 6000) – skipped."}},
      {"start on the frame count", 4000, std::vector{loop(4000, 4000)}, {}, {}, true, kNoLoop, kNoLoop, 0,
       {"Loop 1 is invalid (start 4000, end 4000) – skipped."}},
      {"end before start, then a one-frame loop", 4000, std::vector{loop(11, 10), loop(20, 20)}, {},
       {{1, 20, "Loop 2 Start"}, {2, 21, "Loop 2 End"}}, true, {1, 1, 2}, kNoLoop, 1,
       {"Loop 1 is invalid (start 11, end 10) – skipped."}},
      {"three loops", 48000, std::vector{loop(0, 99), loop(100, 199, 1), loop(200, 299)}, {},
       {{1, 0, "Loop 1 Start"},
        {2, 100, "Loop 1 End"},
        {3, 100, "Loop 2 Start"},
        {4, 200, "Loop 2 End"},
        {5, 200, "Loop 3 Start"},
        {6, 300, "Loop 3 End"}},
       true, {1, 1, 2}, {2, 3, 4}, 3,
       {"AIFF supports only 2 loops (sustain/release) – loop 3 and above are kept as markers only."}},
      {"invalid first loop keeps the numbering", 1000, std::vector{loop(2000, 3000), loop(10, 19), loop(30, 39, 1)}, {},
       {{1, 10, "Loop 2 Start"}, {2, 20, "Loop 2 End"}, {3, 30, "Loop 3 Start"}, {4, 40, "Loop 3 End"}}, true,
       {1, 1, 2}, {2, 3, 4}, 2, {"Loop 1 is invalid (start 2000, end 3000) – skipped."}},
      {"backward loop with a play count", 1000, std::vector{loop(0, 9, 2, 3)}, {},
       {{1, 0, "Loop 1 Start"}, {2, 10, "Loop 1 End"}}, true, {1, 1, 2}, kNoLoop, 1,
       {"Loop 1: AIFF has no backward loops – converted to a forward loop.",
        "Loop 1: a play count of 3 cannot be stored in AIFF (the loop plays indefinitely)."}},
      {"alternating and unknown types", 1000, std::vector{loop(0, 9, 1), loop(20, 29, 7)}, {},
       {{1, 0, "Loop 1 Start"}, {2, 10, "Loop 1 End"}, {3, 20, "Loop 2 Start"}, {4, 30, "Loop 2 End"}}, true,
       {2, 1, 2}, {1, 3, 4}, 2, {"Loop 2: unknown loop type 7 – converted to a forward loop."}},
      {"largest type and play count in plain decimal", 1000, std::vector{loop(0, 9, 0xFFFFFFFF, 0xFFFFFFFF)}, {},
       {{1, 0, "Loop 1 Start"}, {2, 10, "Loop 1 End"}}, true, {1, 1, 2}, kNoLoop, 1,
       {"Loop 1: unknown loop type 4294967295 – converted to a forward loop.",
        "Loop 1: a play count of 4294967295 cannot be stored in AIFF (the loop plays indefinitely)."}},
      {"warnings in loop order, the loop count warning last", 1000,
       std::vector{loop(0, 9, 2, 1), loop(9, 8), loop(20, 29, 5), loop(40, 49, 0, 2)}, {},
       {{1, 0, "Loop 1 Start"},
        {2, 10, "Loop 1 End"},
        {3, 20, "Loop 3 Start"},
        {4, 30, "Loop 3 End"},
        {5, 40, "Loop 4 Start"},
        {6, 50, "Loop 4 End"}},
       true, {1, 1, 2}, {1, 3, 4}, 3,
       {"Loop 1: AIFF has no backward loops – converted to a forward loop.",
        "Loop 1: a play count of 1 cannot be stored in AIFF (the loop plays indefinitely).",
        "Loop 2 is invalid (start 9, end 8) – skipped.",
        "Loop 3: unknown loop type 5 – converted to a forward loop.",
        "Loop 4: a play count of 2 cannot be stored in AIFF (the loop plays indefinitely).",
        "AIFF supports only 2 loops (sustain/release) – loop 3 and above are kept as markers only."}},
      {"cue points after the loop markers", 1000, std::vector{loop(100, 199)},
       {{7, 100}, {8, 200}, {9, 300}, {10, 300}, {11, 1001}, {12, 1000}, {13, 0}},
       {{1, 100, "Loop 1 Start"}, {2, 200, "Loop 1 End"}, {3, 300, "Cue 9"}, {4, 1000, "Cue 12"}, {5, 0, "Cue 13"}},
       true, {1, 1, 2}, kNoLoop, 1, {}},
      {"cue points only: no instrument", 1000, std::nullopt, {{4294967295u, 5}, {0, 6}},
       {{1, 5, "Cue 4294967295"}, {2, 6, "Cue 0"}}, false, kNoLoop, kNoLoop, 0, {}},
      {"no frames: a cue point at 0 stays, every loop is invalid", 0, std::vector{loop(0, 0)}, {{1, 0}}, {{1, 0, "Cue 1"}},
       true, kNoLoop, kNoLoop, 0, {"Loop 1 is invalid (start 0, end 0) – skipped."}},
      {"sampler without loops", 1000, std::vector<SampleLoop>{}, {}, {}, true, kNoLoop, kNoLoop, 0, {}},
      {"nothing at all", 1000, std::nullopt, {}, {}, false, kNoLoop, kNoLoop, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavInfo info;
    // Without loops in the case the sampler stays absent, which differs from a sampler with an
    // empty list. The note and fraction are plain values that play no part in these checks.
    if (c.loops) info.sampler = SamplerChunk{60, 0, *c.loops};
    info.cuePoints = c.cues;
    // The list starts with an entry so that the comparison below also proves that the mapping
    // appends and neither clears nor reorders what the caller already collected.
    Strings warnings{"earlier warning"};
    const AiffMetadata meta = mapWavMetadata(info, c.frames, warnings);

    EXPECT_EQ(meta.markers, c.markers);
    EXPECT_EQ(summaryOf(meta).loops, c.loopCount);
    Strings expectedWarnings{"earlier warning"};
    expectedWarnings.insert(expectedWarnings.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(warnings, expectedWarnings);
    // A mismatch here ends the whole test, so the remaining cases are not run until it is
    // resolved.
    ASSERT_EQ(meta.instrument.has_value(), c.hasInstrument);
    if (meta.instrument) {
      EXPECT_EQ(meta.instrument->sustainLoop, c.sustain);
      EXPECT_EQ(meta.instrument->releaseLoop, c.release);
    }
  }
}

struct InstrumentCase {
  const char* name;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> sampler;  // unity note, pitch fraction
  // When both chunks are present, the ranges and gain come from here. Its tuning is used only if
  // its note equals the sampler's unity note after that has been limited to 127.
  std::optional<InstrumentChunk> inst;
  int baseNote, detune, lowNote, highNote, lowVelocity, highVelocity, gain;
};

// The pitch fraction counts in 1/2^32 of a semitone and is rounded to whole cents. Up to 50 cents
// the note stays and the detune is the negated value; above that the note goes up by one. For
// 0x83000000 that is 51.17, so 51 cents, giving note 61 and 100 - 51 = 49. At note 127 the raise
// is limited but the detune of 40 from 60 cents remains.
TEST(MapWavMetadata, RootKeyTuningAndRanges) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  // Values from inst are limited one by one: notes to 0 to 127, velocities to 1 to 127 and detune
  // to -50 to 50, while the gain keeps its full signed range. Ranges are not put in order, so a
  // low velocity of 128 with a high velocity of 1 ends as 127 and 1.
  const InstrumentCase cases[] = {
      {"in tune", P{60, 0}, std::nullopt, 60, 0, 0, 127, 1, 127, 0},
      {"half a semitone stays on the note", P{60, 0x80000000}, std::nullopt, 60, -50, 0, 127, 1, 127, 0},
      {"51 cents go to the next note", P{60, 0x83000000}, std::nullopt, 61, 49, 0, 127, 1, 127, 0},
      {"just under 51 cents rounds up", P{60, 0x82000000}, std::nullopt, 61, 49, 0, 127, 1, 127, 0},
      {"12.5 cents round away from zero", P{60, 536870912}, std::nullopt, 60, -13, 0, 127, 1, 127, 0},
      {"62.5 cents round away from zero", P{60, 2684354560}, std::nullopt, 61, 37, 0, 127, 1, 127, 0},
      {"a whole semitone", P{60, 0xFFFFFFFF}, std::nullopt, 61, 0, 0, 127, 1, 127, 0},
      {"unity note above the MIDI range", P{200, 0}, std::nullopt, 127, 0, 0, 127, 1, 127, 0},
      {"note 127 raised past the range", P{127, 2576980378}, std::nullopt, 127, 40, 0, 127, 1, 127, 0},
      {"inst agrees with smpl: its tuning wins", P{60, 0x40000000}, InstrumentChunk{60, -10, 3, 10, 90, 5, 100}, 60,
       -10, 10, 90, 5, 100, 3},
      {"inst disagrees: smpl tuning, inst ranges", P{60, 0x83000000}, InstrumentChunk{62, -10, -7, 10, 90, 5, 100}, 61,
       49, 10, 90, 5, 100, -7},
      {"inst compared with the limited unity note", P{200, 0x83000000}, InstrumentChunk{127, 7, 0, 0, 127, 1, 127}, 127,
       7, 0, 127, 1, 127, 0},
      {"inst alone, every field limited", std::nullopt, InstrumentChunk{200, 80, -6, 0, 255, 0, 200}, 127, 50, 0, 127, 1,
       127, -6},
      {"inst alone, lowest fine tune and gain", std::nullopt, InstrumentChunk{0, -128, -128, 128, 127, 128, 1}, 0, -50,
       127, 127, 127, 1, -128},
      {"inst alone, highest gain", std::nullopt, InstrumentChunk{64, 50, 127, 0, 0, 1, 127}, 64, 50, 0, 0, 1, 127, 127},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavInfo info;
    if (c.sampler) info.sampler = SamplerChunk{c.sampler->first, c.sampler->second, {}};
    info.instrument = c.inst;
    Strings warnings;
    const AiffMetadata meta = mapWavMetadata(info, 1000, warnings);
    // Limiting a note, tuning or range happens silently, and only loops lead to warnings.
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(meta.instrument.has_value());
    const AiffInstrument& inst = *meta.instrument;
    EXPECT_EQ(inst.baseNote, c.baseNote);
    EXPECT_EQ(inst.detune, c.detune);
    EXPECT_EQ(inst.lowNote, c.lowNote);
    EXPECT_EQ(inst.highNote, c.highNote);
    EXPECT_EQ(inst.lowVelocity, c.lowVelocity);
    EXPECT_EQ(inst.highVelocity, c.highVelocity);
    EXPECT_EQ(inst.gain, c.gain);
    EXPECT_EQ(inst.sustainLoop, kNoLoop);
    EXPECT_EQ(inst.releaseLoop, kNoLoop);
  }
}

// Loops fill the ids up to 32764, cue points take 32765 and 32766.
TEST(MapWavMetadata, MarkerIdLimits) {
  const std::uint32_t frames = 100000;
  WavInfo info;
  info.sampler = SamplerChunk{60, 0, {}};
  auto& loops = info.sampler->loops;
  // Each loop is one frame long, so loop i has markers at 2i and 2i + 1. The 16382 loops use ids 1
  // to 32764 and cover positions 0 to 32763 without gaps, which makes the check on all of them a
  // simple count.
  for (std::uint32_t i = 0; i < 16382; ++i) loops.push_back(loop(2 * i, 2 * i));
  // The step count is at its limit: an invalid loop is still reported, the
  // next valid loop ends the loops, and nothing after it is looked at.
  loops.push_back(loop(7, 6));
  // Valid in itself, but it gets no markers and no warning of its own.
  loops.push_back(loop(40000, 40010));
  // It would be reported as invalid if the mapping went on, so its absence from the warnings shows
  // that the loops ended one entry earlier.
  loops.push_back(loop(9, 8));
  // Cue 2 falls on the start of the first loop and uses no id, so cues 1 and 3 take the last two,
  // and cue 4 is dropped without a warning.
  info.cuePoints = {{1, 50000}, {2, 0}, {3, 50001}, {4, 50002}};

  Strings warnings;
  const AiffMetadata meta = mapWavMetadata(info, frames, warnings);

  EXPECT_EQ(warnings, (Strings{"Loop 16383 is invalid (start 7, end 6) – skipped.",
                               "AIFF supports only 2 loops (sustain/release) – loop 3 and above are kept as markers "
                               "only."}));
  EXPECT_EQ(summaryOf(meta).loops, 16382);
  // Must stop the test on failure, because the checks below index up to the last marker.
  ASSERT_EQ(meta.markers.size(), 32766u);
  for (std::size_t k = 0; k < meta.markers.size(); ++k) {
    // Ids are 16-bit and run from 1 without gaps. Stopping at the first wrong one avoids thousands
    // of follow-up failures.
    ASSERT_EQ(meta.markers[k].id, static_cast<std::int16_t>(k + 1)) << k;
  }
  for (std::size_t k = 0; k < 32764; ++k) ASSERT_EQ(meta.markers[k].position, k) << k;
  EXPECT_EQ(meta.markers[32762], (AiffMarker{32763, 32762, "Loop 16382 Start"}));
  EXPECT_EQ(meta.markers[32763], (AiffMarker{32764, 32763, "Loop 16382 End"}));
  EXPECT_EQ(meta.markers[32764], (AiffMarker{32765, 50000, "Cue 1"}));
  EXPECT_EQ(meta.markers[32765], (AiffMarker{32766, 50001, "Cue 3"}));
  ASSERT_TRUE(meta.instrument.has_value());
  EXPECT_EQ(meta.instrument->sustainLoop, (AiffLoop{1, 1, 2}));
  EXPECT_EQ(meta.instrument->releaseLoop, (AiffLoop{1, 3, 4}));
}

// Many cue points, many of them on positions already taken: each position
// keeps the first marker that reached it, up to the last free id.
TEST(MapWavMetadata, ManyCuePointsWithDuplicates) {
  const std::uint32_t frames = 100000;
  WavInfo info;
  // Both marker positions are odd, so the odd cue positions added below run into each of them
  // once.
  info.sampler = SamplerChunk{60, 0, {loop(1001, 2002)}};  // markers at 1001 and 2003
  std::vector<AiffMarker> expected{{1, 1001, "Loop 1 Start"}, {2, 2003, "Loop 1 End"}};
  std::int16_t nextId = 3;
  std::uint32_t cueId = 0;
  // Adds a cue point and works out independently which marker it should give. Callers must pass a
  // position not used by an earlier cue point, since only the two loop markers are checked here.
  // The last id handed out is 32766, so the counter stops at 32767 and does not overflow its 16
  // bits.
  auto fresh = [&](std::uint32_t position) {
    info.cuePoints.push_back({++cueId, position});
    if (position != 1001 && position != 2003 && nextId != 32767) {
      expected.push_back({nextId++, position, "Cue " + std::to_string(cueId)});
    }
  };
  // The frame count is the highest allowed position and is even, so it never collides with the odd
  // ones. It comes first and gets id 3.
  fresh(frames);
  for (std::uint32_t i = 0; i < 40000; ++i) {
    fresh(3 + 2 * i);  // odd positions, each new
    // Repeats an odd position from the same or an earlier round: i = 8 gives 11, which was added
    // at i = 4. The cue id still moves on, so keeping the wrong one of two equal positions would
    // show in the marker's name.
    if (i % 4 == 0) info.cuePoints.push_back({++cueId, 3 + 2 * (i / 2)});  // seen before
    if (i % 1000 == 0) info.cuePoints.push_back({++cueId, frames + 1 + i});  // beyond the data
    if (i % 7 == 0) info.cuePoints.push_back({++cueId, frames});              // on the first cue point
  }
  ASSERT_GT(info.cuePoints.size(), 55000u);

  Strings warnings;
  const AiffMetadata meta = mapWavMetadata(info, frames, warnings);
  EXPECT_TRUE(warnings.empty());
  // Two loop markers plus 32764 cue points. Nearly 40000 distinct positions are offered, so the
  // list ends because the ids run out and not because the input does.
  ASSERT_EQ(meta.markers.size(), 32766u);
  EXPECT_EQ(meta.markers, expected);
}

}  // namespace
}  // namespace korvalt
