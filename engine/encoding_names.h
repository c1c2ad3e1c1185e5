#pragma once
// The names of the sample encodings Korvalt does not convert, for telling a
// user what a refused file holds.

#include <string>

#include "engine/byte_view.h"
#include "engine/sound_format.h"

namespace korvalt {

// "IMA ADPCM (format tag 17)", "μ-law (ulaw)": the encoding the file's fmt
// or COMM chunk states, when it is one of those named; empty for any other,
// and for files whose chunk cannot be found.
std::string refusedEncodingName(ByteView file, SoundFormat format);

}  // namespace korvalt
