#pragma once
// A file's format, decided by its first bytes.

#include <filesystem>

#include "engine/conversion_types.h"
#include "engine/sound_format.h"

namespace korvalt {

// aiff for a "FORM" file, wav for a "RIFF" file, flac for a "fLaC" file, and
// with extra formats for an "RF64", "BW64" or "RIFX" file too. Reads at most
// 12 bytes. Fails with the system's error when the file cannot be read, or
// with `unsupported`.
SoundFormat detectFormat(const std::filesystem::path& source, ExtraFormats extra = ExtraFormats::refused);

// True when the file begins with "RIFF" (or with extra formats "RF64",
// "BW64" or "RIFX"), a size and "WAVE", or with "FORM", a size and "AIFF" or
// "AIFC". Never fails: an unreadable file is not audio.
bool hasAudioSignature(const std::filesystem::path& source, ExtraFormats extra = ExtraFormats::refused);

// True when the file begins with "fLaC" and is long enough to be FLAC. Never fails.
bool hasFlacSignature(const std::filesystem::path& source);

}  // namespace korvalt
