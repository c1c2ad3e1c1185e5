#pragma once
// Sample values for converter tests, kept as integers and encoded into each
// format's bytes here, so expected output does not come from the code under
// test.

#include <cstdint>
#include <random>
#include <vector>

namespace korvalt::test {

// count signed values of validBits significant bits, left-justified in a
// container of containerBytes (the low bits zero, as both formats store
// them). The extremes come first.
inline std::vector<std::int64_t> sampleValues(std::size_t count, int validBits, int containerBytes,
                                              unsigned seed = 1) {
  const std::int64_t max = (std::int64_t{1} << (validBits - 1)) - 1;
  const std::int64_t min = -max - 1;
  const int shift = 8 * containerBytes - validBits;
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::int64_t> pick(min, max);
  std::vector<std::int64_t> values;
  const std::int64_t fixed[] = {min, max, 0, -1, 1};
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t v = i < 5 ? fixed[i] : pick(random);
    values.push_back(v * (std::int64_t{1} << shift));
  }
  return values;
}

// Two's complement in bytes bytes, little-endian; 1-byte samples as offset
// binary, as WAV stores them.
inline void appendWavSample(std::vector<std::uint8_t>& out, std::int64_t value, int bytes) {
  if (bytes == 1) {
    out.push_back(static_cast<std::uint8_t>(value + 128));
    return;
  }
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// Two's complement, big-endian, or little-endian for "sowt"; 1-byte samples
// signed.
inline void appendAiffSample(std::vector<std::uint8_t>& out, std::int64_t value, int bytes, bool littleEndian = false) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = littleEndian ? 8 * i : 8 * (bytes - 1 - i);
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift));
  }
}

}  // namespace korvalt::test
