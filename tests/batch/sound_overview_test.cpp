// The overview and the loop seams of files built byte by byte, judged against
// libsndfile's reading of the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>

#include "batch/loop_splice.h"
#include "batch/sample_levels.h"
#include "batch/sound_overview.h"
#include "batch/viewed_sound.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/sample_values.h"
#include "tests/support/sndfile_reader.h"
#include "tests/support/sparse_file.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

using test::Bytes;
using test::ChunkFile;

// Binary mode matters: in text mode Windows would write each 0x0A sample byte as two bytes and
// shift everything after it.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One row of the encoding table. soundFile looks at littleEndianAiff only when wav is false, so
// the flag has no effect on a WAV row.
struct Encoding {
  const char* name;
  bool wav;
  int bits;
  bool littleEndianAiff;  // AIFF-C "sowt"
};

// Interleaved stereo samples of frames frames in the encoding's file, with
// a loop over frames 100 to 899 when looped.
Bytes soundFile(const Encoding& e, std::uint32_t frames, const std::vector<std::int64_t>& values) {
  // Bits round up to whole bytes: 24 bits take (24 + 7) / 8 = 3 bytes per sample.
  const int bytes = (e.bits + 7) / 8;
  Bytes data;
  for (const std::int64_t v : values) {
    if (e.wav) {
      test::appendWavSample(data, v, bytes);
    } else {
      test::appendAiffSample(data, v, bytes, e.littleEndianAiff);
    }
  }
  if (e.wav) {
    // The smpl chunk names the last frame played, 898, while the AIFF end marker below stands
    // after it, at 899. Both describe the same loop, with start 100 and exclusive end 899.
    return ChunkFile::wav()
        .chunk("fmt ", test::fmtPcm(2, 44100, static_cast<std::uint16_t>(e.bits)))
        .chunk("smpl", test::smplData(60, 0, {{0, 0, 100, 898, 0, 0}}))
        .chunk("data", data)
        .build();
  }
  const auto comm =
      e.littleEndianAiff
          ? test::commData(2, frames, static_cast<std::int16_t>(e.bits), test::extended80(44100), "sowt", "")
          : test::commData(2, frames, static_cast<std::int16_t>(e.bits), test::extended80(44100));
  // INST finds its loop through marker ids, here 1 and 2, so these must match the ids in MARK.
  return (e.littleEndianAiff ? ChunkFile::aifc() : ChunkFile::aiff())
      .chunk("COMM", comm)
      .chunk("MARK", test::markData({{1, 100, "start"}, {2, 899, "end"}}))
      .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2))
      .chunk("SSND", test::ssndData(data))
      .build();
}

// wav16() takes its row by index 1, so a row inserted ahead of it would change the file that
// helper builds.
constexpr Encoding kEncodings[] = {
    {"wav8", true, 8, false},     {"wav16", true, 16, false},   {"wav24", true, 24, false},
    {"wav32", true, 32, false},   {"aiff8", false, 8, false},   {"aiff16", false, 16, false},
    {"aiff24", false, 24, false}, {"aiff32", false, 32, false}, {"sowt16", false, 16, true},
    {"sowt24", false, 24, true},
};

// Each file is read by libsndfile as the judge and through the mapping by fillOverview, and both
// must agree exactly on each column. 1000 frames do not divide by 37 (27 each leaves one over), so
// uneven columns are covered too.
TEST(SoundOverview, EveryEncodingGivesLibsndfilesLowestAndHighestPerColumn) {
  test::TempDir dir;
  constexpr std::uint32_t kFrames = 1000;
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    const int bytes = (e.bits + 7) / 8;
    const auto path = dir.path() / (std::string(e.name) + (e.wav ? ".wav" : ".aif"));
    writeBytes(path, soundFile(e, kFrames, test::sampleValues(2 * kFrames, e.bits, bytes, 7)));
    const test::SndfileContents judge = test::readWithSndfile(path);
    ASSERT_EQ(judge.frames, kFrames);

    ViewedSound viewed = openViewedSound(path);
    // One thread and three must give the same overview: sharing out the work may not lose or mix
    // up a column.
    for (const int threads : {1, 3}) {
      SoundOverview overview(viewed.sound, 37);
      ASSERT_TRUE(fillOverview(*viewed.mapped, viewed.sound, overview, {}, threads));
      ASSERT_EQ(overview.readyColumns(), 37);
      for (std::int64_t column = 0; column < 37; ++column) {
        ASSERT_TRUE(overview.ready(column));
        for (std::int64_t c = 0; c < 2; ++c) {
          int low = std::numeric_limits<int>::max();
          int high = std::numeric_limits<int>::min();
          // A column is half open, from its own start to the next one's. The last column asks for
          // columnStart(37), one past the end, which must not exceed 1000 or the index would leave
          // judge.samples.
          for (std::uint64_t f = overview.columnStart(column); f < overview.columnStart(column + 1); ++f) {
            const int v = judge.samples[static_cast<std::size_t>(f * 2 + static_cast<std::uint64_t>(c))];
            low = std::min(low, v);
            high = std::max(high, v);
          }
          EXPECT_EQ(overview.range(c, column).low, sampleLevel(low)) << "column " << column;
          EXPECT_EQ(overview.range(c, column).high, sampleLevel(high)) << "column " << column;
        }
      }
    }

    // The seam of the loop over frames 100 to 899: frames 897 to 899, then 100 to 102.
    ASSERT_EQ(viewed.sound.loops.size(), 1U);
    // The loop's end is exclusive, so three frames before the seam are 899 - 3 = 896 up to 898,
    // and playing goes on at 100. The seam is the index of the first frame after the jump, here 3.
    const LoopSplice splice = loopSplice(*viewed.mapped, viewed.sound, viewed.sound.loops[0], 3);
    EXPECT_EQ(splice.frames, (std::vector<std::uint64_t>{896, 897, 898, 100, 101, 102}))
        << "loop " << viewed.sound.loops[0].start << "-" << viewed.sound.loops[0].end;
    EXPECT_EQ(splice.seam, 3U);
    ASSERT_EQ(splice.levels.size(), 2U);
    for (std::size_t i = 0; i < splice.frames.size(); ++i) {
      for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(splice.levels[c][i], sampleLevel(judge.samples[splice.frames[i] * 2 + c]));
      }
    }
  }
}

// A 16-bit stereo WAV of frames frames, opened for viewing.
ViewedSound wav16(const test::TempDir& dir, std::uint32_t frames) {
  const auto path = dir.path() / "x.wav";
  // The smpl loop of 100 to 898 is written even into a file of five frames; the tests using this
  // helper do not read viewed.sound.loops.
  writeBytes(path, soundFile(kEncodings[1], frames, test::sampleValues(2 * frames, 16, 2)));
  return openViewedSound(path);
}

TEST(SoundOverview, FewerFramesThanColumnsGiveAColumnPerFrame) {
  test::TempDir dir;
  ViewedSound viewed = wav16(dir, 5);
  SoundOverview overview(viewed.sound, 1000);
  EXPECT_EQ(overview.columns(), 5);
  ASSERT_TRUE(fillOverview(*viewed.mapped, viewed.sound, overview, {}, 2));
  // The extremes come first: the lowest value in the first frame's left channel.
  EXPECT_EQ(overview.range(0, 0).low, -1.0F);
  // A column of one frame holds one sample per channel, which is both its lowest and its highest.
  EXPECT_EQ(overview.range(0, 0).low, overview.range(0, 0).high);
}

TEST(SoundOverview, CancelledFillStopsAndKeepsWhatIsIn) {
  test::TempDir dir;
  ViewedSound viewed = wav16(dir, 1000);
  SoundOverview overview(viewed.sound, 100);
  std::atomic<int> asked{0};
  // Cancelled once the first blocks are in.
  const auto cancelled = [&] { return asked.fetch_add(1) >= 2; };
  // The counter lets the first two questions pass (0 and 1) and cancels from the third on. A
  // single thread keeps the number of columns done by then fixed at 16; with several it could
  // vary.
  EXPECT_FALSE(fillOverview(*viewed.mapped, viewed.sound, overview, cancelled, 1));
  EXPECT_EQ(overview.readyColumns(), 16);
  EXPECT_TRUE(overview.ready(15));
  EXPECT_FALSE(overview.ready(16));
}

// A WAV of nearly 4 GiB that is all hole but a few samples: far more than
// a copy in memory could take, read through the mapping.
TEST(SoundOverview, HugeSparseFileIsReadWhole) {
  test::TempDir dir;
  const auto path = dir.path() / "huge.wav";
  // Just below 2^32, so that both the data size and the RIFF size, which adds the headers, still
  // fit their 32-bit fields.
  constexpr std::uint64_t kDataBytes = 0xFFF00000ULL;  // 16-bit stereo frames
  const Bytes header = ChunkFile::wav()
                           .chunk("fmt ", test::fmtPcm(2, 48000, 16))
                           .chunk("smpl", test::smplData(60, 0, {{0, 0, 1000, 1000000, 0, 0}}))
                           .build();
  // The data chunk's header is written by hand, since chunk() would need the samples themselves in
  // memory. The samples start right behind it, so dataOffset is the length of everything so far.
  ByteWriter dataHeader(ByteOrder::littleEndian);
  dataHeader.code("data").u32(static_cast<std::uint32_t>(kDataBytes));
  Bytes start = header;
  start.insert(start.end(), dataHeader.bytes().begin(), dataHeader.bytes().end());
  const std::uint64_t dataOffset = start.size();
  // RIFF size covering all.
  ByteWriter riffSize(ByteOrder::littleEndian);
  // The RIFF size counts what follows its own field, hence the 8 bytes less. It replaces the size
  // at bytes 4 to 7 that build() wrote for the short header alone.
  riffSize.u32(static_cast<std::uint32_t>(dataOffset - 8 + kDataBytes));
  std::copy(riffSize.bytes().begin(), riffSize.bytes().end(), start.begin() + 4);
  constexpr std::uint64_t kFrames = kDataBytes / 4;
  // 1073479680 frames / 3 = 357826560, well inside the file and more than 1 GiB into the data.
  constexpr std::uint64_t kLoudFrame = kFrames / 3;
  // The right channel at full scale, the left at its lowest, in one frame.
  test::writeSparseFile(path, dataOffset + kDataBytes,
                        {{0, start}, {dataOffset + kLoudFrame * 4, {0x00, 0x80, 0xFF, 0x7F}}});

  ViewedSound viewed = openViewedSound(path);
  ASSERT_EQ(viewed.sound.frames, kFrames);
  SoundOverview overview(viewed.sound, 1024);
  ASSERT_TRUE(fillOverview(*viewed.mapped, viewed.sound, overview, {}, 4));
  // -1 means no loud column yet; a second one would mean that the single loud frame was counted
  // twice.
  std::int64_t loudColumn = -1;
  for (std::int64_t column = 0; column < overview.columns(); ++column) {
    if (overview.range(1, column).high > 0.0F) {
      EXPECT_EQ(loudColumn, -1) << "a second loud column " << column;
      loudColumn = column;
      EXPECT_EQ(overview.range(0, column).low, -1.0F);
      // The 16-bit peak 0x7FFF stands in the upper half of a 32-bit sample, the scale sampleLevel
      // takes.
      EXPECT_EQ(overview.range(1, column).high, sampleLevel(0x7FFF0000));
    } else {
      EXPECT_EQ(overview.range(0, column).low, 0.0F);
      EXPECT_EQ(overview.range(1, column).high, 0.0F);
    }
  }
  ASSERT_GE(loudColumn, 0);
  EXPECT_LE(overview.columnStart(loudColumn), kLoudFrame);
  EXPECT_GT(overview.columnStart(loudColumn + 1), kLoudFrame);
}

// The loop is set by hand and covers frames 10 to 19, its end 20 being exclusive. Alternating
// turns at 19 without playing it twice, so three frames around the seam give 2 * 3 - 1 = 5.
TEST(LoopSplice, PlayingOrderFollowsTheLoopsMode) {
  test::TempDir dir;
  ViewedSound viewed = wav16(dir, 1000);
  SoundLoop loop;
  loop.start = 10;
  loop.end = 20;
  struct Case {
    LoopMode mode;
    std::uint64_t around;
    std::vector<std::uint64_t> frames;
    std::size_t seam;
  };
  const Case cases[] = {
      {LoopMode::forward, 2, {18, 19, 10, 11}, 2},
      {LoopMode::unknown, 2, {18, 19, 10, 11}, 2},
      {LoopMode::backward, 2, {11, 10, 19, 18}, 2},
      {LoopMode::alternating, 3, {17, 18, 19, 18, 17}, 3},
      // No more than the loop holds.
      {LoopMode::forward, 50, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 10},
  };
  for (const Case& c : cases) {
    loop.mode = c.mode;
    const LoopSplice splice = loopSplice(*viewed.mapped, viewed.sound, loop, c.around);
    EXPECT_EQ(splice.frames, c.frames) << static_cast<int>(c.mode);
    EXPECT_EQ(splice.seam, c.seam);
  }
  // An empty loop, a reversed one and one ending past the sound's 1000 frames all give an empty
  // splice instead of a read outside the data.
  for (const auto& [start, end] : {std::pair<std::uint64_t, std::uint64_t>{20, 20}, {30, 20}, {900, 1001}}) {
    loop.start = start;
    loop.end = end;
    EXPECT_TRUE(loopSplice(*viewed.mapped, viewed.sound, loop, 4).frames.empty()) << start << "-" << end;
  }
}

}  // namespace
}  // namespace korvalt
