#pragma once
// A Sound fitted to WAV: the records of its `cue `, `smpl`, `inst` and LIST
// chunks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/sound.h"
#include "engine/wav_format.h"

namespace korvalt {

// The WAV file's metadata, in the records the WAV reader gives back.
struct WavMetadata {
  std::vector<CuePoint> cuePoints;            // `cue `: ids 1 to n in order
  std::optional<SamplerChunk> sampler;        // `smpl`: present exactly when the sound has instrument data
  std::uint32_t samplePeriod = 0;             // of `smpl`: nanoseconds per frame
  std::optional<InstrumentChunk> instrument;  // `inst`: present exactly when the sound has instrument data
  // LIST/adtl labels (the cue points', then the loops') and regions, and
  // LIST/INFO texts; only when names and text are kept.
  std::vector<CueText> labels;
  std::vector<CueRegion> regions;
  std::vector<InfoText> infoTexts;
};

// framesUsed: frames written to the WAV file; wavSampleRate at least 1.
// Appends the warnings of what WAV cannot hold, in the order met: loops,
// then (names and text kept) names and texts, then the gain.
// Names and text kept (options): marker names become cue labels (a marker "X End"
// after a marker "X" ends X's region, and a loop's names stay on the loop's
// cue id), the texts become INFO entries.
WavMetadata fitToWav(const Sound& sound, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                     std::vector<std::string>& warnings, const ConversionOptions& options);

}  // namespace korvalt
