#pragma once
// A WAV file as a Sound, and the WAV terms of the sound's values.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/byte_view.h"
#include "engine/sound.h"
#include "engine/wav_format.h"

namespace korvalt {

// Reads a whole WAV file; fails as readWav does.
Sound readWavSound(ByteView file, ExtraFormats extra = ExtraFormats::refused);
Sound soundOf(const WavInfo& info);

// smpl loop types: 0 forward, 1 alternating, 2 backward.
LoopMode wavLoopMode(std::uint32_t type);
std::uint32_t wavLoopType(LoopMode mode, std::uint32_t storedMode);

// The LIST/INFO entry that holds a text field, and the field of an entry.
std::string_view infoTextId(TextField field);
std::optional<TextField> infoTextField(std::string_view id);

}  // namespace korvalt
