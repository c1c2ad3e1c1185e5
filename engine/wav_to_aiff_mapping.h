#pragma once
// WAV loops, cue points and instrument data as AIFF markers and INST chunk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "aiff_format.h"
#include "conversion_options.h"
#include "summary.h"
#include "wav_format.h"

namespace korvalt {

struct AiffMetadata {
  std::vector<AiffMarker> markers;           // loop markers in loop order, then cue markers
  std::optional<AiffInstrument> instrument;  // absent without `smpl` and `inst`
  std::vector<AiffLoop> loops;               // valid loops, also those beyond the two INST holds
  // NAME, AUTH, "(c) ", ANNO from LIST/INFO; only when names and text are kept.
  std::vector<AiffText> texts;
};

// frames: complete frames written to the AIFF file. Appends its warnings.
// Names and text kept (options): cue labels, regions and INFO texts name the
// markers and fill the text chunks instead of the plain "Cue n" and "Loop n"
// names, and what the AIFF file cannot hold is named in a warning. Every name
// and text of the result then fits Mac OS Roman and a marker's 255 bytes.
AiffMetadata mapWavMetadata(const WavInfo& info, std::uint32_t frames, std::vector<std::string>& warnings,
                            const ConversionOptions& options = {});

// What the summary line tells of the metadata: root key and cents from INST,
// every valid loop, the markers.
MetadataSummary summaryOf(const AiffMetadata& metadata);

}  // namespace korvalt
