// What a batch may never replace, and what it refuses to read: the folder
// holds the sources, every case ends with them byte for byte as they were,
// and with no hidden file left in it.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_sources.h"
#ifndef _WIN32
#include "tests/support/child_process.h"
#endif
#include "tests/support/chunk_builder.h"
#include "engine/output_file.h"
#include "batch/report_line.h"
#ifdef KORVALT_NO_SNDFILE
#include "engine/aiff_format.h"
#include "engine/byte_view.h"
#include "engine/wav_format.h"
#else
#include "tests/support/sndfile_reader.h"
#endif
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kCross = "\xE2\x9C\x97";

// Three loops, a cue point with a label in a LIST chunk: what a lossy round
// trip would lose.
Bytes richWav() {
  test::ChunkFile file = test::ChunkFile::wav();
  auto samples = file.writer();
  for (std::uint16_t i = 0; i < 600; ++i) samples.u16(static_cast<std::uint16_t>(i * 97U));
  Bytes list = {'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 10, 0, 0, 0, 1, 0, 0, 0, 'P', 'a', 'd', 0, 0, 0};
  return file.chunk("fmt ", test::fmtPcm(1, 44100, 16))
      .chunk("data", samples.bytes())
      .chunk("cue ", test::cueData({{1, 20}}))
      .chunk("LIST", list)
      .chunk("smpl", test::smplData(60, 0, {{1, 0, 10, 49, 0, 0}, {2, 0, 100, 199, 0, 0}, {3, 1, 300, 399, 0, 0}}))
      .build();
}

Bytes plainAiff() {
  test::ChunkFile file = test::ChunkFile::aiff();
  auto samples = file.writer();
  for (std::uint16_t i = 0; i < 500; ++i) samples.u16(static_cast<std::uint16_t>(i * 31U));
  return file.chunk("COMM", test::commData(1, 500, 16, test::extended80(44100)))
      .chunk("SSND", test::ssndData(samples.bytes()))
      .build();
}

std::vector<std::string> entries(const fs::path& folder) { return test::entriesBelow(folder); }

// "name => output  [...]": the output's name.
std::string outputOf(const std::string& line) {
  const auto arrow = line.find(" => ");
  const auto bracket = line.find("  [");
  if (arrow == std::string::npos || bracket == std::string::npos) return "(failed: " + line + ")";
  return line.substr(arrow + 4, bracket - arrow - 4);
}

#ifdef KORVALT_NO_SNDFILE
// The 16-bit samples of a WAV or AIFF file, found by our own readers where
// libsndfile is not built.
std::vector<std::uint16_t> samples16(const fs::path& path) {
  const Bytes bytes = readFile(path);
  const ByteView view(bytes);
  std::vector<std::uint16_t> values;
  if (bytes.size() >= 4 && bytes[0] == 'R') {
    const WavInfo info = readWav(view);
    for (std::int64_t at = info.dataOffset; at + 2 <= info.dataOffset + info.dataLength; at += 2) {
      values.push_back(view.u16le(static_cast<std::uint64_t>(at)));
    }
  } else {
    const AiffInfo info = readAiff(view);
    for (std::int64_t at = info.soundDataOffset; at + 2 <= info.soundDataOffset + info.soundDataLength; at += 2) {
      values.push_back(view.u16be(static_cast<std::uint64_t>(at)));
    }
  }
  return values;
}

void expectSameSamples(const fs::path& source, const fs::path& output) {
  SCOPED_TRACE(output.string());
  const auto in = samples16(source);
  EXPECT_FALSE(in.empty());
  EXPECT_TRUE(samples16(output) == in);
}
#else
// libsndfile reads the output and finds the source's samples.
void expectSameSamples(const fs::path& source, const fs::path& output) {
  SCOPED_TRACE(output.string());
  const auto in = test::readWithSndfile(source);
  const auto out = test::readWithSndfile(output);
  EXPECT_EQ(out.frames, in.frames);
  EXPECT_TRUE(out.samples == in.samples);
}
#endif

// A folder from an earlier run holds Pad.wav and Pad.aif; a batch over both
// converts each, overwrite on or off, in either order. Neither original may
// become the other's output.
TEST(BatchOutputs, SourcesOfTheBatchAreNeverReplaced) {
  const struct {
    const char* what;
    bool overwrite;
    std::vector<const char*> order;
  } cases[] = {
      {"overwrite, WAV first", true, {"Pad.wav", "Pad.aif"}},
      {"overwrite, AIFF first", true, {"Pad.aif", "Pad.wav"}},
      {"no overwrite", false, {"Pad.wav", "Pad.aif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const Bytes wav = richWav();
    const Bytes aiff = plainAiff();
    writeFile(dir / "Pad.wav", wav);
    writeFile(dir / "Pad.aif", aiff);
    const BatchSources batch({dir / "Pad.wav", dir / "Pad.aif"});
    for (const char* name : c.order) {
      const auto report = convertAndReportFile(dir / name, OutputChoices{.overwrite = c.overwrite}, {}, nullptr);
      EXPECT_TRUE(report.converted) << report.line;
      EXPECT_EQ(outputOf(report.line), std::string(name) == "Pad.wav" ? "Pad (1).aif" : "Pad (1).wav");
    }
    EXPECT_EQ(readFile(dir / "Pad.wav"), wav);
    EXPECT_EQ(readFile(dir / "Pad.aif"), aiff);
    expectSameSamples(dir / "Pad.wav", dir / "Pad (1).aif");
    expectSameSamples(dir / "Pad.aif", dir / "Pad (1).wav");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Pad (1).aif", "Pad (1).wav", "Pad.aif", "Pad.wav"}));
  }
}

// T.AIF holds WAV data: where names ignore case its output T.aif is the
// source itself and goes to the next name, overwrite on or off.
TEST(BatchOutputs, SourceNamedAsItsOutputInAnotherCaseStays) {
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "no overwrite");
    const TempDir dir;
    const Bytes wav = richWav();
    writeFile(dir / "T.AIF", wav);
    const bool namesIgnoreCase = fs::exists(dir / "t.aif");
    const auto report = convertAndReportFile(dir / "T.AIF", OutputChoices{.overwrite = overwrite}, {}, nullptr);
    EXPECT_TRUE(report.converted) << report.line;
    const std::string output = namesIgnoreCase ? "T (1).aif" : "T.aif";
    EXPECT_EQ(outputOf(report.line), output);
    EXPECT_EQ(readFile(dir / "T.AIF"), wav);
    expectSameSamples(dir / "T.AIF", dir / output);
    std::vector<std::string> expected{"T.AIF", output};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(dir.path()), expected);
  }
}

// A batch waiting behind the running one protects its sources as well; once
// it is gone, overwrite replaces the old output again.
TEST(BatchOutputs, SourcesOfAQueuedBatchAreNeverReplaced) {
  const TempDir dir;
  const Bytes wav = richWav();
  const Bytes aiff = plainAiff();
  writeFile(dir / "Pad.wav", wav);
  writeFile(dir / "Pad.aif", aiff);
  fs::create_directory(dir / "sub");
  const BatchSources running({dir / "Pad.wav"});
  {
    const BatchSources queued({dir / "sub" / ".." / "Pad.aif"});
    EXPECT_EQ(outputOf(convertAndReport(dir / "Pad.wav", OutputChoices{.overwrite = true}, {}, nullptr)), "Pad (1).aif");
  }
  EXPECT_EQ(readFile(dir / "Pad.aif"), aiff);
  EXPECT_EQ(outputOf(convertAndReport(dir / "Pad.wav", OutputChoices{.overwrite = true}, {}, nullptr)), "Pad.aif");
  EXPECT_EQ(readFile(dir / "Pad.wav"), wav);
  expectSameSamples(dir / "Pad.wav", dir / "Pad.aif");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Pad (1).aif", "Pad.aif", "Pad.wav", "sub"}));
}

// "AIFF" links back to the source's own folder and the WAV source is named
// y.aif: its output AIFF/y.aif would be the source itself.
TEST(BatchOutputs, SourceReachedThroughALinkedSubfolderStays) {
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "no overwrite");
    const TempDir dir;
    const Bytes wav = richWav();
    writeFile(dir / "y.aif", wav);
#ifdef _WIN32
    if (!test::symlinksPossible(dir.path())) GTEST_SKIP() << "no symbolic link can be made here";
#endif
    fs::create_directory_symlink(".", dir / "AIFF");
    const auto report = convertAndReportFile(dir / "y.aif", OutputChoices{.useSubfolder = true, .overwrite = overwrite}, {}, nullptr);
    EXPECT_TRUE(report.converted) << report.line;
    EXPECT_EQ(outputOf(report.line), "y (1).aif");
    EXPECT_EQ(readFile(dir / "y.aif"), wav);
    expectSameSamples(dir / "y.aif", dir / "y (1).aif");
  }
}

// Something takes the chosen name after it was chosen and before the output
// is complete: a file the user saves there, or a second run over the same
// folder. Without overwrite it stays, and the output takes the next name.
TEST(BatchOutputs, NameTakenBeforePublishingGoesToTheNextName) {
  const Bytes wav = richWav();
  const Bytes planted = {'m', 'i', 'n', 'e'};
#ifdef _WIN32
  // Windows has no unnamed files: the output is always written hidden.
  for (const bool unnamed : {false}) {
#else
  for (const bool unnamed : {true, false}) {
#endif
    SCOPED_TRACE(unnamed ? "unnamed file" : "hidden file");
    detail::allowUnnamedOutputFiles(unnamed);
    {
      const TempDir dir;
      writeFile(dir / "Take.wav", wav);
      writeFile(dir / "Take (1).aif", planted);
      // The last progress call comes after the last sample is written.
      const auto line = convertAndReport(dir / "Take.wav", OutputChoices{}, {}, [&](double fraction) {
        if (fraction == 1.0) writeFile(dir / "Take.aif", planted);
      });
      EXPECT_EQ(outputOf(line), "Take (2).aif");
      EXPECT_EQ(readFile(dir / "Take.aif"), planted);
      EXPECT_EQ(readFile(dir / "Take (1).aif"), planted);
      expectSameSamples(dir / "Take.wav", dir / "Take (2).aif");
      EXPECT_EQ(readFile(dir / "Take.wav"), wav);
      EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Take (1).aif", "Take (2).aif", "Take.aif", "Take.wav"}));
    }
    {
      // Two runs at once: the second one starts and finishes while the first
      // is about to publish; both keep their outputs.
      const TempDir dir;
      writeFile(dir / "Take.wav", wav);
      std::string second;
      const auto first = convertAndReport(dir / "Take.wav", OutputChoices{}, {}, [&](double fraction) {
        if (fraction == 1.0 && second.empty()) second = convertAndReport(dir / "Take.wav", OutputChoices{}, {}, nullptr);
      });
      EXPECT_EQ(outputOf(second), "Take.aif");
      EXPECT_EQ(outputOf(first), "Take (1).aif");
      expectSameSamples(dir / "Take.wav", dir / "Take.aif");
      expectSameSamples(dir / "Take.wav", dir / "Take (1).aif");
      EXPECT_EQ(readFile(dir / "Take.wav"), wav);
      EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Take (1).aif", "Take.aif", "Take.wav"}));
    }
  }
  detail::allowUnnamedOutputFiles(true);
}

// A process killed in the middle of writing (SIGKILL cannot be caught)
// leaves nothing: the unnamed file goes with its last descriptor.
TEST(BatchOutputs, KilledConversionLeavesNoFile) {
#ifdef _WIN32
  GTEST_SKIP() << "kills a forked child; Windows has no fork (the Windows output file test covers a killed run)";
#else
  const TempDir dir;
  const Bytes wav = richWav();
  writeFile(dir / "Take.wav", wav);
  {
    OutputFile probe(dir / "probe", Bytes{1});
    if (!probe.unnamed()) GTEST_SKIP() << "no unnamed files in " << dir.path();
  }
  const int status = test::runInChild([&] {
    convertAndReport(dir / "Take.wav", OutputChoices{.useSubfolder = true}, {}, [](double) { ::raise(SIGKILL); });
    return 0;
  });
  EXPECT_EQ(status, -1) << "the child was not killed";
  EXPECT_EQ(readFile(dir / "Take.wav"), wav);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"AIFF", "Take.wav"}));
#endif
}

// Every failure of the output says what failed, on which path and why.
TEST(BatchOutputs, WriteFailuresNameThePathAndTheReason) {
  const Bytes wav = richWav();
  const struct {
    const char* what;
    void (*prepare)(const TempDir&);
    OutputChoices choices;
    const char* path;  // relative to the folder
    int error;
  } cases[] = {
      {"dangling link as the subfolder",
       [](const TempDir& dir) { fs::create_symlink(dir / "nowhere", dir / "AIFF"); }, {.useSubfolder = true}, "AIFF",
       ENOENT},
      {"a file where the subfolder goes", [](const TempDir& dir) { writeFile(dir / "AIFF", Bytes{1}); },
       {.useSubfolder = true}, "AIFF", ENOTDIR},
      {"a folder at the output's name", [](const TempDir& dir) { fs::create_directory(dir / "Take.aif"); },
       {.overwrite = true}, "Take.aif", EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
#ifdef _WIN32
    if (std::string_view(c.what) == "dangling link as the subfolder" && !test::symlinksPossible(dir.path())) {
      std::cout << "[ SKIPPED  ] " << c.what << ": no symbolic link can be made here\n";
      continue;
    }
#endif
    writeFile(dir / "Take.wav", wav);
    c.prepare(dir);
    const auto before = entries(dir.path());
    const auto report = convertAndReportFile(dir / "Take.wav", c.choices, {}, nullptr);
    EXPECT_FALSE(report.converted);
    EXPECT_EQ(report.line, kCross + " Take.wav: Writing failed: " + (dir / c.path).string() + ": " +
                               std::generic_category().message(c.error));
    EXPECT_EQ(readFile(dir / "Take.wav"), wav);
    EXPECT_EQ(entries(dir.path()), before);
  }
#ifndef _WIN32
  // A size limit in the middle of the samples: the write names the output.
  const TempDir dir;
  writeFile(dir / "Take.wav", wav);
  const int status = test::runInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
    const auto report = convertAndReportFile(dir / "Take.wav", {}, {}, nullptr);
    const std::string expected = kCross + " Take.wav: Writing failed: " + (dir / "Take.aif").string() + ": " +
                                 std::generic_category().message(EFBIG);
    return report.line == expected ? 0 : 10;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Take.wav"}));
#endif
}

// A FIFO, a socket or a device named like an audio file is refused without
// waiting for it; the file beside it converts.
TEST(BatchSourcesRead, OnlyRegularFilesAreRead) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and /dev/null are POSIX";
#else
  const TempDir dir;
  const Bytes wav = richWav();
  writeFile(dir / "real.wav", wav);
  ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo.wav", dir / "link.wav");
  fs::create_symlink("/dev/null", dir / "null.aif");
  for (const char* name : {"fifo.wav", "link.wav", "null.aif"}) {
    const auto report = convertAndReportFile(dir / name, OutputChoices{}, {}, nullptr);
    EXPECT_FALSE(report.converted);
    EXPECT_EQ(report.line, kCross + " " + name + ": Not a regular file");
  }
  const auto report = convertAndReportFile(dir / "real.wav", OutputChoices{}, {}, nullptr);
  EXPECT_TRUE(report.converted) << report.line;
  expectSameSamples(dir / "real.wav", dir / "real.aif");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"fifo.wav", "link.wav", "null.aif", "real.aif", "real.wav"}));
#endif
}

}  // namespace
}  // namespace korvalt
