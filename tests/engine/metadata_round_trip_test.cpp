// AIFF metadata taken to WAV chunk data, read back with the WAV chunk readers
// and taken to AIFF again: loops, cue points and pitch survive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/aiff_to_wav_mapping.h"
#include "engine/wav_format.h"
#include "engine/wav_metadata_chunks.h"
#include "engine/wav_to_aiff_mapping.h"

namespace korvalt {
namespace {

using Strings = std::vector<std::string>;

// Through the bytes the writer puts into the file.
WavInfo readBack(const WavMetadata& meta) {
  WavInfo info;
  if (meta.sampler) {
    const Bytes smplData = smplChunkData(*meta.sampler, meta.samplePeriod);
    const ByteView smpl(smplData);
    info.sampler = readSmplChunk(smpl);
  }
  if (!meta.cuePoints.empty()) {
    const Bytes cueData = cueChunkData(meta.cuePoints);
    const ByteView cue(cueData);
    info.cuePoints = readCueChunk(cue);
  }
  const std::optional<Bytes> instData =
      meta.instrument ? std::optional<Bytes>(instChunkData(*meta.instrument)) : std::nullopt;
  if (instData && instData->size() == 7) {
    const Bytes& d = *instData;
    info.instrument = InstrumentChunk{d[0],
                                      static_cast<std::int8_t>(d[1]),
                                      static_cast<std::int8_t>(d[2]),
                                      d[3],
                                      d[4],
                                      d[5],
                                      d[6]};
  }
  return info;
}

std::uint32_t positionOf(const std::vector<AiffMarker>& markers, std::int16_t id) {
  for (const auto& m : markers) {
    if (m.id == id) return m.position;
  }
  ADD_FAILURE() << "no marker " << id;
  return 0;
}

TEST(MetadataRoundTrip, LoopsAndCuePoints) {
  const std::uint32_t frames = 48000;
  AiffInfo aiff;
  aiff.markers = {{10, 0, "a"}, {11, 1000, "b"}, {12, 2000, "c"}, {13, 30000, "d"}, {14, 48000, "e"}};
  AiffInstrument inst;
  inst.baseNote = 48;
  inst.detune = -20;
  inst.lowNote = 36;
  inst.highNote = 72;
  inst.lowVelocity = 10;
  inst.highVelocity = 110;
  inst.gain = -3;
  inst.sustainLoop = {1, 11, 12};
  inst.releaseLoop = {2, 12, 14};
  aiff.instrument = inst;

  Strings warnings;
  const WavMetadata wav = mapAiffMetadata(aiff, frames, 44100, warnings);
  const AiffMetadata back = mapWavMetadata(readBack(wav), frames, warnings);
  EXPECT_TRUE(warnings.empty());

  ASSERT_TRUE(back.instrument.has_value());
  const AiffInstrument& got = *back.instrument;
  EXPECT_EQ(got.sustainLoop.playMode, 1);
  EXPECT_EQ(got.releaseLoop.playMode, 2);
  EXPECT_EQ(positionOf(back.markers, got.sustainLoop.beginMarker), 1000u);
  EXPECT_EQ(positionOf(back.markers, got.sustainLoop.endMarker), 2000u);
  EXPECT_EQ(positionOf(back.markers, got.releaseLoop.beginMarker), 2000u);
  EXPECT_EQ(positionOf(back.markers, got.releaseLoop.endMarker), 48000u);
  EXPECT_EQ(summaryOf(back).loops, 2);
  // The loop markers come first; the unused markers follow as cue points.
  ASSERT_EQ(back.markers.size(), 6u);
  EXPECT_EQ(back.markers[4].position, 0u);
  EXPECT_EQ(back.markers[5].position, 30000u);

  EXPECT_EQ(got.baseNote, 48);
  EXPECT_EQ(got.detune, -20);
  EXPECT_EQ(got.lowNote, 36);
  EXPECT_EQ(got.highNote, 72);
  EXPECT_EQ(got.lowVelocity, 10);
  EXPECT_EQ(got.highVelocity, 110);
  EXPECT_EQ(got.gain, -3);
}

// Every base note that can move one note down and every detune in range: the
// recorded pitch (base note less the detune, in cents) comes back unchanged,
// with or without the inst chunk that repeats it.
TEST(MetadataRoundTrip, PitchOfEveryNoteAndDetune) {
  for (int withInst = 0; withInst <= 1; ++withInst) {
    for (int base = 1; base <= 126; ++base) {
      for (int detune = -50; detune <= 50; ++detune) {
        AiffInfo aiff;
        AiffInstrument inst;
        inst.baseNote = static_cast<std::int8_t>(base);
        inst.detune = static_cast<std::int8_t>(detune);
        aiff.instrument = inst;
        Strings warnings;
        const WavMetadata wav = mapAiffMetadata(aiff, 100, 48000, warnings);
        WavInfo info = readBack(wav);
        if (withInst == 0) info.instrument.reset();
        const AiffMetadata back = mapWavMetadata(info, 100, warnings);
        ASSERT_TRUE(back.instrument.has_value());
        const int pitch = back.instrument->baseNote * 100 - back.instrument->detune;
        ASSERT_EQ(pitch, base * 100 - detune) << "base " << base << ", detune " << detune << ", inst " << withInst;
        ASSERT_TRUE(warnings.empty());
      }
    }
  }
}

}  // namespace
}  // namespace korvalt
