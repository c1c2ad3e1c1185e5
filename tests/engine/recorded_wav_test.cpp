// WAV files as recorders on Linux leave them: cut off before the sizes were
// written, or with 24-bit samples in the low bytes of 4-byte containers.
// Each output is read back by libsndfile and by our reader; the source stays
// as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "tests/support/chunk_builder.h"
#include "engine/mapped_file.h"
#ifndef KORVALT_NO_SNDFILE
#include "tests/support/sndfile_reader.h"
#endif
#include "tests/support/temp_dir.h"
#include "engine/wav_to_aiff.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

const std::string kUnsetSize =
    "The data chunk's size was not set; the samples up to the end of the file were used.";
const std::string kLowOrder =
    "The 24-bit samples sit in the low-order bytes of their 4-byte containers; those bytes were used.";
const std::string kWhole = "The samples have bits set below the declared 24 bits; the whole 32-bit containers were kept.";

// The output's samples as our reader finds them, each as a signed value of
// the output's size.
std::vector<std::int64_t> aiffSamples(const fs::path& path, std::int64_t& bits) {
  const MappedFile mapped(path);
  const AiffInfo info = readAiff(mapped.view());
  bits = info.sampleSize;
  const auto bytes = static_cast<std::uint64_t>((info.sampleSize + 7) / 8);
  std::vector<std::int64_t> values;
  const auto data = mapped.view().bytes(static_cast<std::uint64_t>(info.soundDataOffset),
                                        static_cast<std::uint64_t>(info.soundDataLength));
  for (std::uint64_t at = 0; at + bytes <= data.size(); at += bytes) {
    std::int64_t v = static_cast<std::int8_t>(data[at]);
    for (std::uint64_t k = 1; k < bytes; ++k) v = v * 256 + data[at + k];
    values.push_back(v);
  }
  return values;
}

#ifndef KORVALT_NO_SNDFILE
// libsndfile's view: every sample scaled to 32 bits.
std::vector<std::int64_t> peerSamples(const fs::path& path, int shift) {
  std::vector<std::int64_t> values;
  for (const int v : test::readWithSndfile(path).samples) values.push_back(static_cast<std::int64_t>(v) >> shift);
  return values;
}
#endif

struct Converted {
  ConversionResult result;
  std::int64_t bits = 0;
  std::vector<std::int64_t> ours;
};

Converted convert(const TempDir& dir, const Bytes& source) {
  test::writeFile(dir / "in.wav", source);
  Converted c{convertWavToAiff(dir / "in.wav", dir / "out.aif", nullptr), 0, {}};
  c.ours = aiffSamples(dir / "out.aif", c.bits);
  EXPECT_EQ(test::readFile(dir / "in.wav"), source) << "source changed";
  return c;
}

Bytes stereo16(const std::vector<std::int16_t>& values) {
  Bytes bytes;
  for (const std::int16_t v : values) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return bytes;
}

// A recorder cut off: the data size is 0 and the RIFF size ends at or
// before the data chunk's header; the samples are there all the same.
TEST(RecordedWav, UnsetDataSizeTakesTheSamplesToTheEnd) {
  const std::vector<std::int16_t> values = {1, -2, 300, -400, 32767, -32768, 5, 6};
  const Bytes samples = stereo16(values);
  Bytes withPartialFrame = samples;
  withPartialFrame.insert(withPartialFrame.end(), {9, 9, 9});
  const struct {
    const char* what;
    std::uint32_t riffSize;
    Bytes after;
    std::vector<std::int16_t> expected;
    std::vector<std::string> warnings;
  } cases[] = {
      {"RIFF size up to the data header", 36, samples, values, {kUnsetSize}},
      {"RIFF size 0", 0, samples, values, {kUnsetSize}},
      {"a partial frame at the end", 4, withPartialFrame, values, {kUnsetSize}},
      // A finished file with an empty data chunk: the RIFF size goes on.
      {"RIFF size beyond the data chunk", 44 + 8, Bytes{'J', 'U', 'N', 'K', 0, 0, 0, 0}, {}, {}},
      {"nothing after the header", 36, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const Bytes source = test::ChunkFile::wav()
                             .chunk("fmt ", test::fmtPcm(2, 44100, 16))
                             .chunk("data", c.after, 0, false)
                             .containerSize(c.riffSize)
                             .build();
    const Converted out = convert(dir, source);
    EXPECT_EQ(out.result.warnings, c.warnings);
    EXPECT_EQ(out.bits, 16);
    const std::vector<std::int64_t> expected(c.expected.begin(), c.expected.end());
    EXPECT_EQ(out.ours, expected);
#ifndef KORVALT_NO_SNDFILE
    if (!expected.empty()) {
      EXPECT_EQ(peerSamples(dir / "out.aif", 16), expected);
    }
#endif
  }
}

// 24 bits in 4-byte containers, as format tag 1 or in the extensible form.
// value(i) gives each sample's 24-bit value; top is its container's top byte,
// or its low byte when leftJustified.
Bytes container32(std::size_t samples, std::int32_t (*value)(std::size_t), std::uint8_t (*top)(std::int32_t),
                  bool leftJustified, bool extensible = false) {
  Bytes data;
  for (std::size_t i = 0; i < samples; ++i) {
    const std::int32_t v = value(i);
    const auto u = static_cast<std::uint32_t>(v) & 0xFFFFFF;
    if (leftJustified) {
      data.insert(data.end(), {top(v), static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16)});
    } else {
      data.insert(data.end(), {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), top(v)});
    }
  }
  const Bytes fmt = extensible ? test::fmtExtensible(2, 48000, 32, 24, 3) : test::fmtPcm(2, 48000, 24, 8);
  return test::ChunkFile::wav().chunk("fmt ", fmt).chunk("data", data).build();
}

std::int32_t ramp(std::size_t i) {
  static const std::int32_t extremes[] = {8388607, -8388608, 1, -1, 0};
  if (i < 5) return extremes[i];
  return static_cast<std::int32_t>((i * 40503U) % 16777216U) - 8388608;
}
// Silence for more than a piece (2 MiB of source), then the ramp.
std::int32_t lateRamp(std::size_t i) { return i < 800000 ? 0 : ramp(i); }
// Values a test file of an audio library holds in the low bytes.
std::int32_t libraryValues(std::size_t i) {
  static const std::int32_t values[] = {-96, 23052, 8388607, -8360672};
  return values[i % 4];
}
std::uint8_t signOf(std::int32_t v) { return v < 0 ? 0xFF : 0x00; }
std::uint8_t zero(std::int32_t) { return 0; }
std::uint8_t noise(std::int32_t v) { return static_cast<std::uint8_t>(v * 7 + 1) | 1; }
// Sign-extended and zero-padded samples in one file.
std::uint8_t signOrZero(std::int32_t v) { return v < -4000000 ? 0xFF : 0x00; }

TEST(RecordedWav, SamplesInTheLowBytesOfTheirContainers) {
  const struct {
    const char* what;
    Bytes source;
    std::size_t samples;
    std::int32_t (*value)(std::size_t);
    std::uint8_t (*top)(std::int32_t);
    std::int64_t bits;  // of the output
    std::vector<std::string> warnings;
  } cases[] = {
      {"S24_LE: top byte repeats the sign", container32(2000, ramp, signOf, false), 2000, ramp, signOf, 24,
       {kLowOrder}},
      {"S24_LE, silent for the first pieces", container32(1800000, lateRamp, signOf, false), 1800000, lateRamp, signOf,
       24, {kLowOrder}},
      {"left-justified, low byte zero", container32(2000, ramp, zero, true), 2000, ramp, zero, 24, {}},
      {"low bytes set, top byte not a sign", container32(2000, ramp, noise, false), 2000, ramp, noise, 32, {kWhole}},
      // Some recorders pad low-justified samples with zeros: 0x00FFFFFF is -1.
      {"S24_LE padded with zeros", container32(2000, ramp, zero, false), 2000, ramp, zero, 24, {kLowOrder}},
      {"sign-extended and zero-padded samples mixed", container32(2000, ramp, signOrZero, false), 2000, ramp,
       signOrZero, 32, {kWhole}},
      // The extensible form declares the bits left-justified, yet set bits
      // below them are never dropped unseen either.
      {"extensible, low byte zero", container32(2000, ramp, zero, true, true), 2000, ramp, zero, 24, {}},
      {"extensible, samples in the low bytes", container32(8, libraryValues, signOf, false, true), 8, libraryValues,
       signOf, 24, {kLowOrder}},
      {"extensible, low bytes padded with zeros", container32(8, libraryValues, zero, false, true), 8,
       libraryValues, zero, 24, {kLowOrder}},
      {"extensible, silent for the first pieces", container32(1800000, lateRamp, signOf, false, true), 1800000,
       lateRamp, signOf, 24, {kLowOrder}},
      {"extensible, bits set below the valid bits", container32(2000, ramp, noise, true, true), 2000, ramp, noise,
       32, {kWhole}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const Converted out = convert(dir, c.source);
    EXPECT_EQ(out.result.warnings, c.warnings);
    EXPECT_EQ(out.bits, c.bits);
    EXPECT_EQ(out.result.summary.rfind(std::to_string(c.bits) + "-bit, stereo, 48000 Hz", 0), 0U) << out.result.summary;
    std::vector<std::int64_t> expected;
    const Bytes& source = c.source;
    const std::size_t dataAt = source.size() - 4 * c.samples;
    for (std::size_t i = 0; i < c.samples; ++i) {
      if (c.bits == 24) {
        expected.push_back(c.value(i));
      } else {
        // The whole container, as it stands.
        std::uint32_t u = 0;
        for (int k = 3; k >= 0; --k) u = u * 256 + source[dataAt + 4 * i + static_cast<std::size_t>(k)];
        expected.push_back(static_cast<std::int32_t>(u));
      }
    }
    ASSERT_EQ(out.ours.size(), expected.size());
    EXPECT_TRUE(out.ours == expected) << "our reader finds other samples";
#ifndef KORVALT_NO_SNDFILE
    EXPECT_TRUE(peerSamples(dir / "out.aif", 32 - static_cast<int>(c.bits)) == expected)
        << "libsndfile finds other samples";
#endif
  }
}

}  // namespace
}  // namespace korvalt
