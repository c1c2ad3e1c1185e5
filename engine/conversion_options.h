#pragma once
// How a file is converted, apart from where its output goes.

#include <optional>

#include "engine/conversion_types.h"
#include "engine/sound_format.h"

namespace korvalt {

// The user's choices about what a conversion carries across, handed
// unchanged from the window or the command line to the mapping. A plain
// aggregate: new choices are added as fields whose default keeps today's
// behaviour.
struct ConversionOptions {
  // Marker names, cue labels and the title, artist, copyright and comment.
  NamesAndText namesAndText = NamesAndText::dropped;
  // 32- and 64-bit floating-point samples, RF64, BW64 and RIFX files.
  ExtraFormats extraFormats = ExtraFormats::refused;
  // The format every output takes; none for the other one of WAV and AIFF,
  // with FLAC sources left out. With FLAC chosen, a FLAC source goes back to
  // the format its foreign metadata names.
  std::optional<SoundFormat> outputFormat{};
  int flacLevel = 5;  // FLAC compression, 0 (fastest) to 8 (smallest)
};

}  // namespace korvalt
