// A WAV output past 4 GiB is written as RF64 when extra formats are chosen,
// from a sparse AIFF source; judged by libsndfile's reader.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>

#include "engine/aiff_to_wav.h"
#include "engine/conversion_error.h"
#include "engine/mapped_file.h"
#include "engine/wav_format.h"
#include "engine/wav_to_aiff.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/sparse_file.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;

// 16-bit stereo frames whose WAV file passes 4 GiB by a few bytes.
constexpr std::uint64_t kSoundBytes = 4294967260;
constexpr std::uint64_t kFrames = kSoundBytes / 4;

TEST(Rf64Output, AiffPastFourGibBecomesRf64) {
  test::TempDir dir;
  // The output takes its whole size on the disk, the source almost none.
  std::error_code ec;
  if (fs::space(dir.path(), ec).available < kSoundBytes + (std::uint64_t{1} << 30) || ec) {
    GTEST_SKIP() << "not enough room for a 4 GiB output";
  }
  const Bytes header =
      ChunkFile::aiff()
          .chunk("COMM", test::commData(2, static_cast<std::uint32_t>(kFrames), 16, test::extended80(44100)))
          .chunk("MARK", test::markData({{1, 7, "Hit"}}))
          .chunk("SSND", test::ssndData({}), static_cast<std::uint32_t>(8 + kSoundBytes), false)
          .build();
  const std::vector<std::uint8_t> lastFrame = {0x12, 0x34, 0x56, 0x78};
  try {
    test::writeSparseFile(dir / "big.aif", header.size() + kSoundBytes,
                          {{0, header}, {header.size() + kSoundBytes - 4, lastFrame}});
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no sparse file here: " << e.what();
  }

  EXPECT_THROW(convertAiffToWav(dir / "big.aif", dir / "refused.wav", nullptr, {}), ConversionError);
  EXPECT_FALSE(fs::exists(dir / "refused.wav"));

  const ConversionResult result =
      convertAiffToWav(dir / "big.aif", dir / "big.wav", nullptr, {.extraFormats = ExtraFormats::read});
  EXPECT_EQ(result.summary, "16-bit, stereo, 44100 Hz, 1 cue points");
  EXPECT_TRUE(result.warnings.empty());

  {
    MappedFile mapped(dir / "big.wav");
    const ByteView view = mapped.view();
    EXPECT_EQ(view.fourCC(0), "RF64");
    EXPECT_EQ(view.u32le(4), 0xFFFFFFFFU);
    EXPECT_EQ(view.fourCC(12), "ds64");
    const std::uint64_t riffSize = view.u32le(20) | std::uint64_t{view.u32le(24)} << 32;
    EXPECT_EQ(riffSize + 8, view.size());
    const WavInfo info = readWavWith(view, ExtraFormats::read);
    EXPECT_EQ(info.container, WavContainer::rf64);
    EXPECT_EQ(static_cast<std::uint64_t>(info.dataLength), kSoundBytes);
    ASSERT_EQ(info.cuePoints.size(), 1U);
    EXPECT_EQ(info.cuePoints[0].position, 7U);
    // The last frame, each sample byte-swapped, right before the cue chunk.
    const auto at = static_cast<std::uint64_t>(info.dataOffset) + kSoundBytes - 4;
    EXPECT_EQ(view.u32le(at), 0x56781234U);
  }

  SF_INFO sf{};
  SNDFILE* file = sf_open((dir / "big.wav").c_str(), SFM_READ, &sf);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(sf.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  EXPECT_EQ(static_cast<std::uint64_t>(sf.frames), kFrames);
  EXPECT_EQ(sf.channels, 2);
  sf_close(file);
}

// An RF64 source whose samples pass what AIFF can hold fails as a too large
// WAV file does, before anything is written; it is read whole all the same.
TEST(Rf64Output, Rf64PastWhatAiffHoldsIsTooLarge) {
  test::TempDir dir;
  constexpr std::uint64_t kData = std::uint64_t{5} << 30;
  ByteWriter ds64(ByteOrder::littleEndian);
  ds64.u64(4 + 8 + 28 + 8 + 16 + 8 + kData).u64(kData).u64(kData / 4).u32(0);
  const Bytes header = ChunkFile(ByteOrder::littleEndian, "RF64", "WAVE")
                           .containerSize(0xFFFFFFFF)
                           .chunk("ds64", ds64.bytes())
                           .chunk("fmt ", test::fmtPcm(2, 48000, 16))
                           .chunk("data", {}, 0xFFFFFFFF, false)
                           .build();
  try {
    test::writeSparseFile(dir / "long.wav", header.size() + kData, {{0, header}});
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no sparse file here: " << e.what();
  }
  {
    const MappedFile mapped(dir / "long.wav");
    const WavInfo info = readWavWith(mapped.view(), ExtraFormats::read);
    EXPECT_EQ(static_cast<std::uint64_t>(info.dataLength), kData);
  }
  try {
    convertWavToAiff(dir / "long.wav", dir / "long.aif", nullptr, {.extraFormats = ExtraFormats::read});
    ADD_FAILURE() << "converted";
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.code(), ConversionError::Code::tooLarge);
  }
  EXPECT_FALSE(fs::exists(dir / "long.aif"));
}

}  // namespace
}  // namespace korvalt
