// A source cut off by the end of the file (a copy or download broken off)
// converts what is present, and its warnings say what is missing: a lost
// loop, cue point or instrument never goes unmentioned.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/aiff_to_wav.h"
#include "tests/support/chunk_builder.h"
#include "engine/conversion_error.h"
#include "engine/conversion_job.h"
#include "engine/format_detection.h"
#include "engine/mapped_file.h"
#include "tests/support/sndfile_reader.h"
#include "tests/support/temp_dir.h"
#include "engine/wav_to_aiff.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using Strings = std::vector<std::string>;

constexpr std::uint32_t kFrames = 40;  // 16-bit stereo

// A built file and where each chunk's data ends (before its pad byte).
struct Source {
  Bytes bytes;
  std::vector<std::size_t> dataEnds;
  std::vector<std::size_t> chunkEnds;  // after the pad byte
};

void add(Source& s, ChunkFile& file, const std::string& id, const Bytes& data) {
  file.chunk(id, data);
  s.chunkEnds.push_back(file.build().size());
  s.dataEnds.push_back(s.chunkEnds.back() - data.size() % 2);
}

Bytes samples() {
  Bytes b(kFrames * 4);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return b;
}

// Loops, cue points, instrument and labels after the samples, as most
// writers order them; inst has an odd size, so a pad byte.
Source loopedWav() {
  Source s;
  ChunkFile file = ChunkFile::wav();
  add(s, file, "fmt ", test::fmtPcm(2, 44100, 16));
  add(s, file, "data", samples());
  add(s, file, "smpl", test::smplData(60, 0, {{1, 0, 4, 11, 0, 0}, {2, 0, 20, 29, 0, 0}}));
  add(s, file, "cue ", test::cueData({{10, 2}, {11, 15}, {12, 33}}));
  add(s, file, "inst", test::instData(60, 0, 0, 0, 127, 1, 127));
  add(s, file, "LIST", test::listData("adtl", {{"labl", test::cueTextData(10, "Hit")},
                                                {"labl", test::cueTextData(11, "Tail")}}));
  s.bytes = file.build();
  return s;
}

Source loopedAiff() {
  Source s;
  ChunkFile file = ChunkFile::aiff();
  add(s, file, "COMM", test::commData(2, kFrames, 16, test::extended80(44100)));
  add(s, file, "SSND", test::ssndData(samples()));
  add(s, file, "MARK",
      test::markData({{1, 4, "S Start"}, {2, 12, "S End"}, {3, 20, "R Start"}, {4, 30, "R End"}, {5, 35, "e"}}));
  add(s, file, "INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2, 1, 3, 4));
  s.bytes = file.build();
  return s;
}

Bytes prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

ConversionResult convert(const fs::path& dir, const Bytes& source, bool wav, NamesAndText names) {
  const fs::path in = dir / (wav ? "in.wav" : "in.aif");
  test::writeFile(in, source);
  return wav ? convertWavToAiff(in, dir / "out.aif", nullptr, {.namesAndText = names})
             : convertAiffToWav(in, dir / "out.wav", nullptr, {.namesAndText = names});
}

const std::string kData = "The data chunk contains less data than declared – ";
std::string pastEnd(const std::string& id) {
  return "The " + id + " chunk's size runs past the end of the file: only the part present was read.";
}

// Every length: the conversion fails with a reason or warns, except where
// the cut falls between chunks (the file then is a whole shorter file).
TEST(CutOffSource, EveryLengthFailsOrWarns) {
  test::TempDir dir;
  for (const bool wav : {true, false}) {
    const Source source = wav ? loopedWav() : loopedAiff();
    for (std::size_t length = 0; length < source.bytes.size(); ++length) {
      bool betweenChunks = length < 12;  // not a container yet: detection's business
      for (std::size_t i = 0; i < source.dataEnds.size(); ++i) {
        betweenChunks = betweenChunks || (length >= source.dataEnds[i] && length < source.chunkEnds[i] + 8);
      }
      if (betweenChunks) continue;
      SCOPED_TRACE((wav ? "WAV cut at " : "AIFF cut at ") + std::to_string(length));
      const fs::path in = dir / "in";
      test::writeFile(in, prefix(source.bytes, length));
      try {
        const MappedFile mapped(in);
        const ConversionOptions kept{.namesAndText = NamesAndText::kept};
        EXPECT_FALSE(previewConversion(mapped, detectFormat(in), kept).warnings.empty());
      } catch (const ConversionError&) {
        // A clear failure is as good as a warning.
      }
    }
  }
}

struct CutCase {
  const char* name;
  bool wav;
  std::size_t chunk;      // index of the chunk cut
  std::size_t keepBytes;  // of its data (before the pad byte)
  Strings warnings;
  sf_count_t frames;  // as libsndfile reads the output
  int loops;          // the output's loops, as libsndfile reads them
};

TEST(CutOffSource, WhatIsMissingIsNamed) {
  const CutCase cases[] = {
      {"data at a frame's end", true, 1, 8 + 30 * 4, {kData + "30 instead of 40 frames used."}, 30, 0},
      {"data inside a frame", true, 1, 8 + 29 * 4 + 2,
       {"Incomplete last frame discarded.", kData + "29 instead of 40 frames used."}, 29, 0},
      {"smpl after its first loop", true, 2, 8 + 36 + 24 + 10, {pastEnd("smpl")}, kFrames, 1},
      {"cue after its first point", true, 3, 8 + 4 + 24 + 5, {pastEnd("cue")}, kFrames, 2},
      {"inst", true, 4, 8 + 5, {pastEnd("inst")}, kFrames, 2},
      {"LIST, names not kept", true, 5, 8 + 10, {}, kFrames, 2},
      {"INST", false, 3, 8 + 12, {pastEnd("INST")}, kFrames, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Source source = c.wav ? loopedWav() : loopedAiff();
    const std::size_t chunkStart = c.chunk == 0 ? 12 : source.chunkEnds[c.chunk - 1];
    test::TempDir dir;
    const Bytes cut = prefix(source.bytes, chunkStart + c.keepBytes);
    const ConversionResult result = convert(dir.path(), cut, c.wav, NamesAndText::dropped);
    EXPECT_EQ(result.warnings, c.warnings);
    const test::SndfileContents out = test::readWithSndfile(dir / (c.wav ? "out.aif" : "out.wav"));
    EXPECT_EQ(out.frames, c.frames);
    EXPECT_EQ(out.instrument ? out.instrument->loop_count : 0, c.loops);
  }
}

// Whole files give none of these warnings; a writer on a pipe that left its
// data size at the largest value is told the same as a file cut off.
TEST(CutOffSource, WholeFilesAndUnsetSizes) {
  test::TempDir dir;
  EXPECT_EQ(convert(dir.path(), loopedWav().bytes, true, NamesAndText::kept).warnings, Strings{});
  EXPECT_EQ(convert(dir.path(), loopedAiff().bytes, false, NamesAndText::kept).warnings, Strings{});
  const Bytes piped =
      ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", samples(), 0xFFFFFFFF, false).build();
  EXPECT_EQ(convert(dir.path(), piped, true, NamesAndText::dropped).warnings,
            Strings{kData + "40 instead of 1073741823 frames used."});
}

}  // namespace
}  // namespace korvalt
