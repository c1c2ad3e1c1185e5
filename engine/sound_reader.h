#pragma once
// Any supported file as a Sound, by its format.

#include "engine/byte_view.h"
#include "engine/conversion_types.h"
#include "engine/sound.h"
#include "engine/sound_format.h"

namespace korvalt {

// Reads a whole file of the format; fails with a ConversionError. Never
// touches the sample data. Floating-point, RF64, BW64 and RIFX files are read
// only when extra says so.
Sound readSound(ByteView file, SoundFormat format, ExtraFormats extra);

}  // namespace korvalt
