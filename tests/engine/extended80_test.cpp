/*
 * Checks the coding of sample rates as 80-bit extended numbers, first against bytes written out by
 * hand, then against the machine's long double where that has the same format. The ten bytes are
 * big-endian: a sign bit and a 15-bit exponent with bias 16383, then a 64-bit mantissa whose top
 * bit is the integer bit. x87Bytes and x87Value turn the byte order round between this form and
 * memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/aiff_format.h"

namespace korvalt {
namespace {

using Ten = std::array<std::uint8_t, kExtended80Bytes>;

double decode(const Ten& bytes) { return decodeExtended80(ByteView(bytes.data(), bytes.size()), 0); }

// The x87 extended type of this machine is the same 80-bit format, stored
// little-endian: it serves as an independent encoder and decoder.
constexpr bool kHaveX87 = std::numeric_limits<long double>::digits == 64 &&
                          std::numeric_limits<long double>::max_exponent == 16384;

// Gives the right bytes only where kHaveX87 holds. A long double may take 12 or 16 bytes in
// memory, but the value is in the first ten, lowest byte first, so raw[9] becomes bytes[0].
Ten x87Bytes(long double value) {
  std::uint8_t raw[sizeof(long double)] = {};
  std::memcpy(raw, &value, sizeof value);
  Ten bytes{};
  for (std::size_t i = 0; i < kExtended80Bytes; ++i) bytes[i] = raw[kExtended80Bytes - 1 - i];
  return bytes;
}

long double x87Value(const Ten& bytes) {
  // Zeroed first, so that the padding behind the ten bytes has a defined value when it is copied.
  std::uint8_t raw[sizeof(long double)] = {};
  for (std::size_t i = 0; i < kExtended80Bytes; ++i) raw[i] = bytes[kExtended80Bytes - 1 - i];
  long double value = 0;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

TEST(Extended80, WholeRatesAndTheirBytes) {
  // 44100 is 0xAC44 with its top bit at 2^15, so the exponent is 16383 + 15 = 0x400E and the
  // mantissa starts with AC 44. Doubling the rate only raises the exponent: 88200 has 0x400F. Zero
  // has no top bit to shift up and is ten zero bytes.
  const struct {
    std::uint32_t rate;
    Ten bytes;
  } cases[] = {
      {0, {}},
      {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {2, {0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {3, {0x40, 0x00, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
      {11025, {0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {16000, {0x40, 0x0C, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
      {22050, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {32000, {0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
      {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {88200, {0x40, 0x0F, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {96000, {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {176400, {0x40, 0x10, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {192000, {0x40, 0x10, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {352800, {0x40, 0x11, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {2822400, {0x40, 0x14, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {4294967295U, {0x40, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(encodeExtended80(c.rate), c.bytes);
    EXPECT_EQ(decode(c.bytes), static_cast<double>(c.rate));
  }
}

TEST(Extended80, DecodedBytes) {
  // The value is mantissa / 2^63 * 2^(exponent - 16383). For 0x400D and AC 45 that is 44101 / 2 =
  // 22050.5. The largest exponent gets no special meaning: with a mantissa it overflows to
  // infinity, even for the bits of a NaN, and with a zero mantissa it gives 0.
  const struct {
    Ten bytes;
    double value;
  } cases[] = {
      {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},  // the sign bit is dropped
      {{0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {{0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}, 22050.5},
      {{0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.5},
      {{0x40, 0x0E, 0x56, 0x22, 0, 0, 0, 0, 0, 0}, 22050.0},  // no integer bit: the formula still applies
      {{0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x01}, 0.0},         // far below the smallest double
      {{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::infinity()},
      {{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::infinity()},
      {{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {{0x40, 0x1E, 0xEE, 0x6B, 0x28, 0, 0, 0, 0, 0}, 4000000000.0},
      {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0x01}, 44100.0},  // below double precision
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(decode(c.bytes), c.value);
  }
}

TEST(Extended80, ReadsAtAnOffsetAndNotPastTheView) {
  // Thirteen bytes: a number at offset 3 ends exactly at the end, one at offset 4 would need a
  // fourteenth.
  std::vector<std::uint8_t> file = {1, 2, 3, 0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(decodeExtended80(ByteView(file.data(), file.size()), 3), 48000.0);
  EXPECT_THROW(decodeExtended80(ByteView(file.data(), file.size()), 4), std::out_of_range);
}

TEST(Extended80, AgreesWithTheMachineExtendedType) {
  if (!kHaveX87) GTEST_SKIP() << "long double is not the 80-bit extended type here";
  // The fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(80);
  std::vector<std::uint32_t> rates = {1, 2, 7, 255, 256, 65535, 65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  // The shift by 0 to 31 bits spreads the rates over all lengths; without it about half would have
  // the top bit set.
  for (int i = 0; i < 20000; ++i) rates.push_back(static_cast<std::uint32_t>(random()) >> (random() % 32));
  for (const std::uint32_t rate : rates) {
    // The shift can leave zero, which the table of whole rates covers.
    if (rate == 0) continue;
    SCOPED_TRACE(rate);
    const Ten bytes = encodeExtended80(rate);
    ASSERT_EQ(bytes, x87Bytes(static_cast<long double>(rate)));
    ASSERT_EQ(decode(bytes), static_cast<double>(rate));
  }
  // Normal numbers of any exponent that a double holds, with any mantissa.
  for (int i = 0; i < 20000; ++i) {
    Ten bytes{};
    // Exponents from 2^-1000 to 2^999 stay among the normal doubles, so neither overflow nor
    // subnormal rounding comes in.
    const auto exponent = static_cast<std::uint16_t>(16383 - 1000 + static_cast<int>(random() % 2000));
    // The integer bit is set because the x87 type takes a number without it as invalid, while
    // decodeExtended80 still applies its formula.
    const std::uint64_t mantissa = (std::uint64_t{random()} << 32 | random()) | (std::uint64_t{1} << 63);
    bytes[0] = static_cast<std::uint8_t>(exponent >> 8);
    bytes[1] = static_cast<std::uint8_t>(exponent);
    for (int b = 0; b < 8; ++b) bytes[static_cast<std::size_t>(2 + b)] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * b));
    // Both sides cut 64 mantissa bits down to the 53 of a double, so this also checks that they
    // round alike.
    ASSERT_EQ(decode(bytes), static_cast<double>(x87Value(bytes)));
  }
}

}  // namespace
}  // namespace korvalt
