#include "sound_reader.h"

#include "aiff_sound.h"
#include "wav_sound.h"

namespace korvalt {

Sound readSound(ByteView file, SoundFormat format) {
  switch (format) {
    case SoundFormat::wav:
      return readWavSound(file);
    case SoundFormat::aiff:
      break;
  }
  return readAiffSound(file);
}

}  // namespace korvalt
