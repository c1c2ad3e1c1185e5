/*
 * Checks that a sound's samples can be read in place and works out how, so that
 * SampleReading::value needs no checks of its own.
 */
#include "batch/sample_levels.h"

#include <stdexcept>

namespace korvalt {

SampleReading sampleReading(const Sound& sound) {
  if (sound.encoding.floatingPoint) throw std::invalid_argument("floating-point samples");
  const std::int64_t bytes = sound.encoding.containerBytes;
  if (bytes < 1 || bytes > 4 || sound.channels < 1) throw std::invalid_argument("sample container");
  SampleReading reading;
  reading.containerBytes = static_cast<int>(bytes);
  reading.byteOrder = sound.encoding.byteOrder;
  switch (sound.format) {
    case SoundFormat::wav:
      // Only one-byte WAV samples are unsigned; wider ones, and AIFF of every size, are signed.
      reading.offsetBinary = bytes == 1;
      break;
    case SoundFormat::aiff:
      break;
    case SoundFormat::flac:
      // Compressed frames: there are no sample bytes to read in place.
      throw std::invalid_argument("compressed samples");
  }
  // Channels are interleaved: 3 bytes and 2 channels make frames of 6.
  reading.frameBytes = bytes * sound.channels;
  return reading;
}

}  // namespace korvalt
