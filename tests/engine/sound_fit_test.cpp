// The fits work on the Sound alone, whichever reader filled it: a sound
// built by hand, as a reader of another format would give it, fitted to
// both formats.

#include <gtest/gtest.h>

#include "engine/fit_to_aiff.h"
#include "engine/fit_to_wav.h"
#include "engine/sound.h"

namespace korvalt {
namespace {

using Strings = std::vector<std::string>;

Sound handMadeSound() {
  Sound sound;
  sound.frames = 1000;
  SoundLoop alternating;
  alternating.start = 100;
  alternating.end = 200;
  alternating.mode = LoopMode::alternating;
  alternating.number = 1;
  SoundLoop backward;
  backward.start = 300;
  backward.end = 400;
  backward.mode = LoopMode::backward;
  backward.number = 2;
  sound.loops = {alternating, backward};
  sound.markers = {{1, 50, "Hit", 0}, {2, 600, "Verse", 100}};
  sound.instrument = Instrument{61, -20, 10, 100, 1, 127, 3};
  sound.text.title = "Take";
  return sound;
}

TEST(SoundFit, AHandMadeSoundFitsEitherFormat) {
  const Sound sound = handMadeSound();
  const ConversionOptions kept{.namesAndText = NamesAndText::kept};

  Strings aiffWarnings;
  const AiffMetadata aiff = fitToAiff(sound, 1000, aiffWarnings, kept);
  EXPECT_EQ(aiffWarnings, Strings{"Loop 2: AIFF has no backward loops – converted to a forward loop."});
  ASSERT_EQ(aiff.loops.size(), 2u);
  EXPECT_EQ(aiff.loops[0].playMode, 2);
  EXPECT_EQ(aiff.loops[1].playMode, 1);
  ASSERT_EQ(aiff.markers.size(), 7u);
  EXPECT_EQ(aiff.markers[1].position, 200u);  // the end marker stands after the loop
  EXPECT_EQ(aiff.markers[5].name, "Verse");
  EXPECT_EQ(aiff.markers[6].name, "Verse End");
  EXPECT_EQ(aiff.markers[6].position, 700u);
  ASSERT_TRUE(aiff.instrument);
  EXPECT_EQ(aiff.instrument->baseNote, 61);
  EXPECT_EQ(aiff.instrument->detune, -20);
  ASSERT_EQ(aiff.texts.size(), 1u);
  EXPECT_EQ(aiff.texts[0].id, "NAME");

  Strings wavWarnings;
  const WavMetadata wav = fitToWav(sound, 1000, 44100, wavWarnings, kept);
  EXPECT_EQ(wavWarnings, Strings{});
  ASSERT_TRUE(wav.sampler);
  ASSERT_EQ(wav.sampler->loops.size(), 2u);
  EXPECT_EQ(wav.sampler->loops[0].type, 1u);
  EXPECT_EQ(wav.sampler->loops[1].type, 2u);  // WAV holds a backward loop
  EXPECT_EQ(wav.sampler->loops[1].start, 300u);
  EXPECT_EQ(wav.sampler->loops[1].end, 399u);  // smpl names the last frame
  ASSERT_EQ(wav.cuePoints.size(), 2u);
  ASSERT_EQ(wav.regions.size(), 1u);
  EXPECT_EQ(wav.regions[0].sampleLength, 100u);
  ASSERT_EQ(wav.infoTexts.size(), 1u);
  EXPECT_EQ(wav.infoTexts[0].id, "INAM");
}

}  // namespace
}  // namespace korvalt
