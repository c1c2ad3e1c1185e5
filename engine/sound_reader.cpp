/*
 * Hands a file to the reader of its format; extra goes to the WAV and AIFF readers, while the FLAC
 * reader takes no such choice.
 */
#include "engine/sound_reader.h"

#include "engine/aiff_sound.h"
#include "engine/flac_sound.h"
#include "engine/wav_sound.h"

namespace korvalt {

Sound readSound(ByteView file, SoundFormat format, ExtraFormats extra) {
  switch (format) {
    case SoundFormat::wav:
      return readWavSound(file, extra);
    case SoundFormat::flac:
      return readFlacSound(file);
    case SoundFormat::aiff:
      break;
  }
  return readAiffSound(file, extra);
}

}  // namespace korvalt
