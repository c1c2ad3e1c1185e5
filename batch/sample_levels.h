#pragma once
// The samples of a sound's data as levels: integer PCM of 1 to 4 bytes in
// either byte order, each sample read from its container as it is stored.

#include <cstdint>

#include "engine/byte_order.h"
#include "engine/sound.h"

namespace korvalt {

// How to read one sample of a frame; made by sampleReading.
struct SampleReading {
  int containerBytes = 2;
  ByteOrder byteOrder = ByteOrder::littleEndian;
  bool offsetBinary = false;  // 8-bit WAV samples: 0x80 is silence
  std::int64_t frameBytes = 0;

  // The sample at p as a signed value at the top of 32 bits, so that every
  // container size shares one full scale.
  std::int32_t value(const std::uint8_t* p) const {
    std::uint32_t v = 0;
    if (byteOrder == ByteOrder::bigEndian) {
      for (int i = 0; i < containerBytes; ++i) v = (v << 8) | p[i];
    } else {
      for (int i = containerBytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    }
    v <<= 32 - 8 * containerBytes;
    if (offsetBinary) v ^= 0x80000000U;
    return static_cast<std::int32_t>(v);
  }
};

// Throws std::invalid_argument for floating-point samples and containers
// outside 1 to 4 bytes.
SampleReading sampleReading(const Sound& sound);

// A value of SampleReading::value from -1.0 to just below 1.0.
inline float sampleLevel(std::int32_t value) { return static_cast<float>(value) / 2147483648.0F; }

}  // namespace korvalt
