#pragma once
// WAV loops, cue points and instrument data as AIFF markers and INST chunk.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/fit_to_aiff.h"
#include "engine/summary.h"
#include "engine/wav_format.h"

namespace korvalt {

// The WAV file's sound fitted to AIFF (see fitToAiff); frames: complete
// frames written to the AIFF file. Appends its warnings.
AiffMetadata mapWavMetadata(const WavInfo& info, std::uint32_t frames, std::vector<std::string>& warnings,
                            const ConversionOptions& options = {});

// What the summary line tells of the metadata: root key and cents from INST,
// every valid loop, the markers.
MetadataSummary summaryOf(const AiffMetadata& metadata);

}  // namespace korvalt
