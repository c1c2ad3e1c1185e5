#pragma once
// The container formats Korvalt reads and writes. Every choice that depends
// on a format is a switch over this enum, so a new format is named by the
// compiler wherever it needs handling.

namespace korvalt {

enum class SoundFormat {
  wav,   // RIFF/WAVE
  aiff,  // AIFF and AIFF-C
  flac,  // FLAC, read and written only when chosen as the output format
};

// The formats a conversion goes between when no output format is chosen.
inline constexpr SoundFormat kSoundFormats[] = {SoundFormat::wav, SoundFormat::aiff};

// The format a source of this format is converted to.
SoundFormat targetFormat(SoundFormat source);

// The extension of an output file, with its dot: ".wav", ".aif", ".flac".
const char* outputExtension(SoundFormat format);

// The subfolder that takes outputs of this format: "WAV", "AIFF", "FLAC".
const char* formatFolderName(SoundFormat format);

}  // namespace korvalt
