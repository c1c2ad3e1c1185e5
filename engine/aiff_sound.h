#pragma once
// An AIFF or AIFF-C file as a Sound, and the AIFF terms of the sound's
// values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/aiff_format.h"
#include "engine/byte_view.h"
#include "engine/sound.h"

namespace korvalt {

// Reads a whole AIFF or AIFF-C file; fails as readAiff does.
Sound readAiffSound(ByteView file, ExtraFormats extra = ExtraFormats::refused);
Sound soundOf(const AiffInfo& info);

// INST play modes: 0 no loop, 1 forward, 2 forward/backward.
inline constexpr std::int16_t kPlayNone = 0;
LoopMode aiffLoopMode(std::int16_t playMode);
std::int16_t aiffPlayMode(LoopMode mode);

// The text chunk that holds a text field.
std::string_view aiffTextId(TextField field);

// The name two loop markers share: "X" of "X Start" and "X End", else the
// start marker's name, else the end marker's.
std::string sharedLoopName(const std::string& start, const std::string& end);

}  // namespace korvalt
