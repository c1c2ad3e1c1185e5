/*
 * Checks the sample conversions between WAV and AIFF, each of which exists as a fast loop and as a
 * plain byte loop. Hand-written samples first pin both loops to fixed bytes. Random input then
 * runs through both, which must agree, so the plain loop is the reference for the many lengths and
 * offsets nobody could write out by hand. The last test holds the fast entry points to their
 * exceptions for short buffers and impossible sizes.
 */
#include "engine/sample_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace korvalt {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct KnownCase {
  const char* name;
  bool toAiff;       // WAV to AIFF, else AIFF to WAV
  int inBytes;       // container bytes of the source
  int outBytes;      // bytes written (AIFF to WAV: same as inBytes)
  bool littleEndian;  // AIFF to WAV only: "sowt"
  Bytes in;
  Bytes expected;
};

// Samples written out by hand from the two formats' layouts.
TEST(SampleConversion, KnownSamples) {
  const std::vector<KnownCase> cases = {
      {"wav 8-bit offset binary to two's complement", true, 1, 1, false, {0x80, 0xFF, 0x00, 0x7F},
       {0x00, 0x7F, 0x80, 0xFF}},
      {"wav 16-bit swapped", true, 2, 2, false, {0x34, 0x12, 0xFF, 0x80}, {0x12, 0x34, 0x80, 0xFF}},
      {"wav 8 bits in 16: high byte alone", true, 2, 1, false, {0x00, 0x12, 0x00, 0x80}, {0x12, 0x80}},
      {"wav 24-bit reversed", true, 3, 3, false, {0x56, 0x34, 0x12, 0x01, 0x02, 0x83},
       {0x12, 0x34, 0x56, 0x83, 0x02, 0x01}},
      {"wav 16 bits in 24: two high bytes", true, 3, 2, false, {0x00, 0x34, 0x12}, {0x12, 0x34}},
      {"wav 32-bit reversed", true, 4, 4, false, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
      {"wav 24 bits in 32: low byte dropped", true, 4, 3, false, {0x00, 0x56, 0x34, 0x12, 0xAA, 0x03, 0x02, 0x81},
       {0x12, 0x34, 0x56, 0x81, 0x02, 0x03}},
      {"wav 16 bits in 32", true, 4, 2, false, {0x00, 0x00, 0x34, 0x12}, {0x12, 0x34}},
      {"wav 8 bits in 32", true, 4, 1, false, {0x00, 0x00, 0x00, 0x92}, {0x92}},
      {"aiff 8-bit two's complement to offset binary", false, 1, 1, false, {0x80, 0x00, 0x7F, 0xFF},
       {0x00, 0x80, 0xFF, 0x7F}},
      {"aiff sowt 8-bit flipped as well", false, 1, 1, true, {0x80, 0x00}, {0x00, 0x80}},
      {"aiff 16-bit swapped", false, 2, 2, false, {0x12, 0x34}, {0x34, 0x12}},
      {"aiff sowt 16-bit copied", false, 2, 2, true, {0x34, 0x12}, {0x34, 0x12}},
      {"aiff 24-bit reversed", false, 3, 3, false, {0x12, 0x34, 0x56}, {0x56, 0x34, 0x12}},
      {"aiff 32-bit reversed", false, 4, 4, false, {0x12, 0x34, 0x56, 0x78}, {0x78, 0x56, 0x34, 0x12}},
      {"aiff sowt 32-bit copied", false, 4, 4, true, {0x78, 0x56, 0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Samples, not bytes: the eight input bytes of the 24-in-32 case make 8 / 4 = 2 samples, which
    // leave as 2 * 3 = 6 bytes.
    const std::uint64_t samples = c.in.size() / static_cast<std::size_t>(c.inBytes);
    for (bool plain : {false, true}) {
      // No expected sample holds 0xEE, so a byte that the conversion leaves unwritten shows up as
      // a mismatch.
      Bytes out(c.expected.size(), 0xEE);
      if (c.toAiff) {
        (plain ? convertWavSamplesPlain : convertWavSamples)(c.in, out, samples, c.inBytes, c.outBytes);
      } else {
        (plain ? convertAiffSamplesPlain : convertAiffSamples)(c.in, out, samples, c.inBytes, c.littleEndian);
      }
      EXPECT_EQ(out, c.expected) << (plain ? "plain loop" : "fast loop");
    }
  }
}

// The specialised loops against the byte loop, over lengths around every
// vector width and source addresses off any alignment.
TEST(SampleConversion, FastLoopsMatchPlainLoop) {
  struct Shape {
    bool toAiff;
    int inBytes;
    int outBytes;
    bool littleEndian;
  };
  std::vector<Shape> shapes;
  for (int in = 1; in <= 4; ++in) {
    // WAV input may lose low bytes, so each output width up to the container's is tried; AIFF
    // input keeps its width and varies in byte order instead. That gives 10 WAV and 8 AIFF shapes.
    for (int out = 1; out <= in; ++out) shapes.push_back({true, in, out, false});
    shapes.push_back({false, in, in, false});
    shapes.push_back({false, in, in, true});
  }
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  Bytes source(4 * 1100 + 64);
  for (auto& b : source) b = static_cast<std::uint8_t>(random());

  std::vector<std::uint64_t> counts;
  for (std::uint64_t n = 0; n <= 140; ++n) counts.push_back(n);
  for (std::uint64_t n : {255u, 256u, 257u, 511u, 1000u, 1023u, 1024u, 1025u}) counts.push_back(n);

  for (const auto& s : shapes) {
    // Only the source is shifted; the output begins at the start of its own vector.
    for (std::size_t offset = 0; offset < 5; ++offset) {
      for (const std::uint64_t n : counts) {
        SCOPED_TRACE(testing::Message() << (s.toAiff ? "wav" : "aiff") << " in " << s.inBytes << " out "
                                        << s.outBytes << (s.littleEndian ? " sowt" : "") << " offset " << offset
                                        << " samples " << n);
        const std::span<const std::uint8_t> in(source.data() + offset, n * static_cast<std::uint64_t>(s.inBytes));
        // One guard byte behind the output: the loops write nothing past it.
        Bytes fast(n * static_cast<std::uint64_t>(s.outBytes) + 1, 0xA5);
        Bytes plain(fast.size(), 0xA5);
        const std::span<std::uint8_t> fastOut(fast.data(), fast.size() - 1);
        // The span hides the guard byte from the conversion, so its size is exactly n * outBytes.
        const std::span<std::uint8_t> plainOut(plain.data(), plain.size() - 1);
        if (s.toAiff) {
          convertWavSamples(in, fastOut, n, s.inBytes, s.outBytes);
          convertWavSamplesPlain(in, plainOut, n, s.inBytes, s.outBytes);
        } else {
          convertAiffSamples(in, fastOut, n, s.inBytes, s.littleEndian);
          convertAiffSamplesPlain(in, plainOut, n, s.inBytes, s.littleEndian);
        }
        // ASSERT stops at the first mismatch; 18 shapes, 5 offsets and 149 counts could otherwise
        // report thousands.
        ASSERT_EQ(fast, plain);
        // Needed besides the comparison, which would still pass if both loops overwrote the guard
        // with the same value.
        ASSERT_EQ(fast.back(), 0xA5);
      }
    }
  }
}

// Each call breaks one rule. The short buffers miss by a byte: 7 of 4 * 2 = 8, 5 of 2 * 3 = 6, and
// 8 of 3 * 3 = 9. The bad sizes, an output wider than its container and a five-byte container,
// come with room enough, so the size alone must cause the exception.
TEST(SampleConversion, RefusesBuffersTooSmallAndBadSizes) {
  Bytes in(8), out(8);
  EXPECT_THROW(convertWavSamples(std::span(in).first(7), out, 4, 2, 2), std::out_of_range);
  EXPECT_THROW(convertWavSamples(in, std::span(out).first(5), 2, 4, 3), std::out_of_range);
  EXPECT_THROW(convertAiffSamples(in, out, 3, 3, false), std::out_of_range);
  EXPECT_THROW(convertWavSamples(in, out, 1, 2, 3), std::invalid_argument);
  EXPECT_THROW(convertAiffSamples(in, out, 1, 5, false), std::invalid_argument);
}

}  // namespace
}  // namespace korvalt
