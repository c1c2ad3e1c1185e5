#pragma once
// How a file is converted, apart from where its output goes.

#include "engine/conversion_types.h"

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
};

}  // namespace korvalt
