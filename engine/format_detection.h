#pragma once
// Which way a file is converted, decided by its first bytes.

#include <filesystem>

#include "conversion_types.h"

namespace korvalt {

// aiffToWav for an AIFF source ("FORM"), wavToAiff for a WAV source ("RIFF").
// Reads at most 12 bytes. Fails with the system's error when the file cannot
// be read, or with `unsupported`.
Direction detectFormat(const std::filesystem::path& source);

// True when the file begins with "RIFF", a size and "WAVE", or with "FORM", a
// size and "AIFF" or "AIFC". Never fails: an unreadable file is not audio.
bool hasAudioSignature(const std::filesystem::path& source);

}  // namespace korvalt
