#include <cmath>

#include "engine/aiff_format.h"

namespace korvalt {

namespace {

// Exponent bias 16383 plus the 63 fraction bits behind the explicit integer bit.
constexpr int kMantissaExponentBias = 16446;

}  // namespace

double decodeExtended80(ByteView file, std::uint64_t offset) {
  const ByteView number = file.sub(offset, kExtended80Bytes);
  // The sign bit is dropped, so a rate is never negative; infinities and
  // not-a-number patterns come out of the formula and are judged by the caller.
  const int exponent = ((number.u8(0) << 8) & 0x7F00) | number.u8(1);
  const std::uint64_t mantissa = number.u64be(2);
  if (exponent == 0 && mantissa == 0) return 0.0;
  return std::ldexp(static_cast<double>(mantissa), exponent - kMantissaExponentBias);
}

std::array<std::uint8_t, kExtended80Bytes> encodeExtended80(std::uint32_t value) {
  std::array<std::uint8_t, kExtended80Bytes> bytes{};
  if (value == 0) return bytes;
  std::uint64_t mantissa = value;
  int shifts = 0;
  while ((mantissa & (std::uint64_t{1} << 63)) == 0) {
    mantissa <<= 1;
    ++shifts;
  }
  const auto exponent = static_cast<std::uint16_t>(kMantissaExponentBias - shifts);
  bytes[0] = static_cast<std::uint8_t>(exponent >> 8);
  bytes[1] = static_cast<std::uint8_t>(exponent);
  for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
  return bytes;
}

}  // namespace korvalt
