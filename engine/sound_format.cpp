/*
 * Maps a format to its conversion target, file extension and folder name; a case that only breaks
 * takes the return after its switch.
 */
#include "engine/sound_format.h"

namespace korvalt {

SoundFormat targetFormat(SoundFormat source) {
  switch (source) {
    case SoundFormat::wav:
      return SoundFormat::aiff;
    // AIFF and FLAC both become WAV, so only a WAV source gives AIFF.
    case SoundFormat::aiff:
    case SoundFormat::flac:
      break;
  }
  return SoundFormat::wav;
}

const char* outputExtension(SoundFormat format) {
  switch (format) {
    case SoundFormat::wav:
      return ".wav";
    case SoundFormat::flac:
      return ".flac";
    case SoundFormat::aiff:
      break;
  }
  return ".aif";
}

const char* formatFolderName(SoundFormat format) {
  switch (format) {
    case SoundFormat::wav:
      return "WAV";
    case SoundFormat::flac:
      return "FLAC";
    case SoundFormat::aiff:
      break;
  }
  return "AIFF";
}

}  // namespace korvalt
