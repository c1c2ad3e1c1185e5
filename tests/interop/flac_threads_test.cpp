// Large files to FLAC, encoded in stretches on several threads: the flac tool
// tests and decodes them, libsndfile reads them, and their STREAMINFO and
// audio frames are those the flac tool writes at the same level, the
// metadata blocks those one encoder writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/conversion_types.h"
#include "engine/flac_codec.h"
#include "engine/flac_conversion.h"
#include "tests/interop/interop_test.h"
#include "tests/support/chunk_builder.h"

namespace korvalt::interop {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::readFile;

// A WAV of a tone with noise, and with a loop for its foreign block and tags.
Bytes toneWav(int channels, int bits, std::uint64_t frames) {
  const int bytes = bits / 8;
  test::ChunkFile file = test::ChunkFile::wav();
  ByteWriter format = file.writer();
  format.u16(1).u16(static_cast<std::uint16_t>(channels)).u32(44100);
  format.u32(static_cast<std::uint32_t>(44100 * channels * bytes)).u16(static_cast<std::uint16_t>(channels * bytes));
  format.u16(static_cast<std::uint16_t>(bits));
  file.chunk("fmt ", format.bytes());
  Bytes data(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels * bytes));
  std::uint32_t noise = 12345;
  const double top = std::ldexp(1.0, bits - 1) - 1;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525 + 1013904223;
      const double tone = 0.6 * std::sin(static_cast<double>(i) * (0.01 + 0.003 * c));
      const double value = (tone + 0.2 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5)) * top;
      auto sample = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value)));
      if (bits == 8) sample ^= 0x80;
      for (int b = 0; b < bytes; ++b) data[at++] = static_cast<std::uint8_t>(sample >> (8 * b));
    }
  }
  file.chunk("data", data);
  ByteWriter sampler = file.writer();
  sampler.zeros(12).u32(60).zeros(12).u32(1).u32(0);
  sampler.u32(0).u32(0).u32(1000).u32(static_cast<std::uint32_t>(frames / 2)).u32(0).u32(0);
  file.chunk("smpl", sampler.bytes());
  return file.build();
}

// The metadata blocks of a FLAC file, each with its header, and the audio
// frames after them.
struct FlacParts {
  std::vector<Bytes> blocks;
  Bytes frames;
};

FlacParts flacParts(const Bytes& file) {
  FlacParts parts;
  std::size_t at = 4;
  for (bool last = false; !last && at + 4 <= file.size();) {
    last = (file[at] & 0x80) != 0;
    const std::size_t length = (std::size_t{file[at + 1]} << 16) | (std::size_t{file[at + 2]} << 8) | file[at + 3];
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at);
    parts.blocks.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(4 + length));
    at += 4 + length;
  }
  parts.frames.assign(file.begin() + static_cast<std::ptrdiff_t>(std::min(at, file.size())), file.end());
  return parts;
}

RunResult run(const std::vector<std::string>& argv) {
  RunResult result = runProgram(argv);
  EXPECT_TRUE(result.exitedWith(0)) << argv[0] << ": " << result.describe();
  return result;
}

// Converts with the engine on threads encoders (1: one on this thread).
void encodeOn(unsigned threads, const fs::path& source, const fs::path& output, const ProgressCallback& progress) {
  detail::setFlacEncoderThreads(threads);
  try {
    convertToFlac(source, SoundFormat::wav, OutputTarget(output), progress, ConversionOptions{});
  } catch (...) {
    detail::setFlacEncoderThreads(0);
    throw;
  }
  detail::setFlacEncoderThreads(0);
}

struct ThreadCase {
  const char* name;
  int channels;
  int bits;
  std::uint64_t frames;
  unsigned threads;  // 0: korvalt-convert chooses
};

class FlacThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(FlacThreads, DecodeToTheSourceAndMatchTheFlacTool) {
  if (!findProgram("flac") || !findProgram("metaflac")) GTEST_SKIP() << "flac or metaflac missing";
  if (!flacCodecAvailable()) GTEST_SKIP() << "no FLAC codec in this build";
  const ThreadCase& c = GetParam();
  test::TempDir dir;
  const fs::path wav = dir.path() / "tone.wav";
  test::writeFile(wav, toneWav(c.channels, c.bits, c.frames));
  const fs::path flac = dir.path() / "tone.flac";
  if (c.threads == 0) {
    const RunResult result = runConverter({"-q", "--to", "flac", wav.string()});
    ASSERT_TRUE(result.exitedWith(0)) << result.describe();
  } else {
    std::vector<double> reported;
    encodeOn(c.threads, wav, flac, [&](double fraction) { reported.push_back(fraction); });
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), 1.0);
  }
  ASSERT_TRUE(fs::exists(flac));
  EXPECT_EQ(test::hiddenEntries(dir.path()), std::vector<std::string>{});

  run({"flac", "-s", "-t", flac.string()});  // every frame's checksums and the MD5 signature
  const PeerAudio source = readWithSndfile(wav);
  ASSERT_TRUE(source.opened) << source.complaint;
  const PeerAudio read = readWithSndfile(flac);
  ASSERT_TRUE(read.opened) << read.complaint;
  EXPECT_EQ(read.channels, c.channels);
  EXPECT_TRUE(sameSamples(source.samples, read.samples));
  const fs::path decoded = dir.path() / "decoded.wav";
  run({"flac", "-s", "-d", flac.string(), "-o", decoded.string()});
  EXPECT_TRUE(sameSamples(source.samples, readWithSndfile(decoded).samples));
  EXPECT_EQ(run({"metaflac", "--show-total-samples", flac.string()}).out, std::to_string(c.frames) + "\n");

  // The flac tool's STREAMINFO and frames at the same level, byte for byte.
  const fs::path tool = dir.path() / "tool.flac";
  run({"flac", "-s", "-5", wav.string(), "-o", tool.string()});
  const FlacParts ours = flacParts(readFile(flac));
  const FlacParts theirs = flacParts(readFile(tool));
  ASSERT_FALSE(ours.blocks.empty());
  ASSERT_FALSE(theirs.blocks.empty());
  EXPECT_EQ(Bytes(ours.blocks[0].begin() + 1, ours.blocks[0].end()),
            Bytes(theirs.blocks[0].begin() + 1, theirs.blocks[0].end()));
  EXPECT_TRUE(ours.frames == theirs.frames) << ours.frames.size() << " against " << theirs.frames.size() << " bytes";

  // The foreign blocks and tags are those of one encoder.
  const fs::path single = dir.path() / "single.flac";
  encodeOn(1, wav, single, {});
  const FlacParts alone = flacParts(readFile(single));
  EXPECT_EQ(ours.blocks, alone.blocks);
  EXPECT_GE(ours.blocks.size(), 3U);
}

// The stretches hold about 1 MiB of samples: 256, 64 and 85 blocks of 4096
// frames for these.
constexpr std::uint64_t kBlock = 4096;
const ThreadCase kThreadCases[] = {
    // Frame numbers from one to three bytes, the last block short.
    {"Mono8BitPastTwoThousandFrames", 1, 8, 2050 * kBlock + 17, 3},
    {"Stereo16BitOddLength", 2, 16, 6 * 64 * kBlock + 4097, 2},
    {"Mono24BitWholeStretches", 1, 24, 4 * 85 * kBlock, 4},
    {"Stereo24BitJustAboveTheThreshold", 2, 24, kFlacThreadedBytes / 6 + 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, FlacThreads, ::testing::ValuesIn(kThreadCases),
                         [](const ::testing::TestParamInfo<ThreadCase>& param) { return param.param.name; });

// A cancel while the threads encode leaves nothing behind.
TEST(FlacThreadsCancel, LeavesNothingBehind) {
  if (!flacCodecAvailable()) GTEST_SKIP() << "no FLAC codec in this build";
  test::TempDir dir;
  const fs::path wav = dir.path() / "tone.wav";
  test::writeFile(wav, toneWav(2, 16, 16 * 64 * kBlock));
  int calls = 0;
  EXPECT_THROW(encodeOn(4, wav, dir.path() / "tone.flac",
                        [&](double) {
                          if (++calls == 2) throw ConversionCancelled{};
                        }),
               ConversionCancelled);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(fs::exists(dir.path() / "tone.flac"));
  EXPECT_EQ(test::hiddenEntries(dir.path()), std::vector<std::string>{});
}

// Another program cuts the source short while the threads read it: the
// encoding ends with the I/O error and leaves nothing behind.
TEST(FlacThreadsFailure, SourceShortenedWhileReadIsAnError) {
  if (!flacCodecAvailable()) GTEST_SKIP() << "no FLAC codec in this build";
  test::TempDir dir;
  const fs::path wav = dir.path() / "tone.wav";
  test::writeFile(wav, toneWav(2, 16, 32 * 64 * kBlock));
  int calls = 0;
  try {
    encodeOn(2, wav, dir.path() / "tone.flac", [&](double) {
      if (++calls == 1) fs::resize_file(wav, 64);
    });
    ADD_FAILURE() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code().value(), EIO);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "tone.flac"));
  EXPECT_EQ(test::hiddenEntries(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvalt::interop
