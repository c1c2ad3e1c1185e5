#pragma once
// AIFF markers, INST chunk and text chunks as the records of the WAV
// `cue `, `smpl`, `inst` and LIST chunks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "aiff_format.h"
#include "conversion_options.h"
#include "summary.h"
#include "wav_format.h"

namespace korvalt {

// The WAV file's metadata, in the records the WAV reader gives back.
struct WavMetadata {
  std::vector<CuePoint> cuePoints;            // `cue `: ids 1 to n in order
  std::optional<SamplerChunk> sampler;        // `smpl`: present exactly when the source has INST
  std::uint32_t samplePeriod = 0;             // of `smpl`: nanoseconds per frame
  std::optional<InstrumentChunk> instrument;  // `inst`: present exactly when the source has INST
  // LIST/adtl labels (the cue points', then the loops') and regions, and
  // LIST/INFO texts; only when names and text are kept.
  std::vector<CueText> labels;
  std::vector<CueRegion> regions;
  std::vector<InfoText> infoTexts;
};

// framesUsed: frames written to the WAV file; wavSampleRate at least 1.
// Appends its warnings. Names and text kept (options): marker names become
// cue labels (a marker "X End" after a marker "X" ends X's region, and a
// loop's names stay on the loop's cue id), the text chunks become INFO
// entries, and what the WAV file cannot hold is named in a warning.
WavMetadata mapAiffMetadata(const AiffInfo& info, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                            std::vector<std::string>& warnings, const ConversionOptions& options = {});

// What the summary line tells of the metadata: root key and cents from
// `inst`, the loops of `smpl`, the cue points.
MetadataSummary summaryOf(const WavMetadata& metadata);

}  // namespace korvalt
