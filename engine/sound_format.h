#pragma once
// The container formats Korvalt reads and writes. Every choice that depends
// on a format is a switch over this enum, so a new format is named by the
// compiler wherever it needs handling.

namespace korvalt {

enum class SoundFormat {
  wav,   // RIFF/WAVE
  aiff,  // AIFF and AIFF-C
};

}  // namespace korvalt
