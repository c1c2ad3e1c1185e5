/*
 * Maps a container format to its conversion target, file extension and folder name. In each switch
 * aiff breaks out to the return below, so a value outside the enum is treated as AIFF.
 */
#include "engine/sound_format.h"

namespace korvalt {

SoundFormat targetFormat(SoundFormat source) {
  switch (source) {
    case SoundFormat::wav:
      return SoundFormat::aiff;
    case SoundFormat::aiff:
      break;
  }
  return SoundFormat::wav;
}

const char* outputExtension(SoundFormat format) {
  switch (format) {
    case SoundFormat::wav:
      return ".wav";
    case SoundFormat::aiff:
      break;
  }
  return ".aif";
}

const char* formatFolderName(SoundFormat format) {
  switch (format) {
    case SoundFormat::wav:
      return "WAV";
    case SoundFormat::aiff:
      break;
  }
  return "AIFF";
}

}  // namespace korvalt
