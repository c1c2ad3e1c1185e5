#pragma once
// A Sound fitted to AIFF: its markers, INST chunk and text chunks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "engine/conversion_options.h"
#include "engine/sound.h"

namespace korvalt {

struct AiffMetadata {
  std::vector<AiffMarker> markers;           // loop markers in loop order, then cue markers
  std::optional<AiffInstrument> instrument;  // absent without a recorded pitch and instrument data
  std::vector<AiffLoop> loops;               // valid loops, also those beyond the two INST holds
  // NAME, AUTH, "(c) ", ANNO; only when names and text are kept.
  std::vector<AiffText> texts;
};

// frames: complete frames written to the AIFF file. Appends the warnings of
// what AIFF cannot hold, in the order met: loops, then (names and text
// kept) names and texts. Names and text kept (options): the sound's names name the
// markers and its texts fill the text chunks instead of the plain "Cue n"
// and "Loop n" names; every name and text of the result then fits Mac OS
// Roman and a marker's 255 bytes.
AiffMetadata fitToAiff(const Sound& sound, std::uint32_t frames, std::vector<std::string>& warnings,
                       const ConversionOptions& options);

}  // namespace korvalt
