#pragma once
// WAV loops, cue points and instrument data as AIFF markers and INST chunk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "aiff_format.h"
#include "wav_format.h"

namespace korvalt {

struct AiffMetadata {
  std::vector<AiffMarker> markers;           // loop markers in loop order, then cue markers
  std::optional<AiffInstrument> instrument;  // absent without `smpl` and `inst`
  std::int64_t loopCount = 0;                // valid loops, also those beyond the two INST holds
};

// frames: complete frames written to the AIFF file. Appends its warnings.
AiffMetadata mapWavMetadata(const WavInfo& info, std::uint32_t frames, std::vector<std::string>& warnings);

}  // namespace korvalt
