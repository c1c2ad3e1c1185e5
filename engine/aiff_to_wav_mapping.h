#pragma once
// AIFF markers, INST chunk and text chunks as the records of the WAV
// `cue `, `smpl`, `inst` and LIST chunks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "engine/conversion_options.h"
#include "engine/fit_to_wav.h"
#include "engine/summary.h"

namespace korvalt {

// The AIFF file's sound fitted to WAV (see fitToWav); framesUsed: frames
// written to the WAV file; wavSampleRate at least 1. Appends its warnings.
WavMetadata mapAiffMetadata(const AiffInfo& info, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                            std::vector<std::string>& warnings, const ConversionOptions& options = {});

// What the summary line tells of the metadata: root key and cents from
// `inst`, the loops of `smpl`, the cue points.
MetadataSummary summaryOf(const WavMetadata& metadata);

}  // namespace korvalt
