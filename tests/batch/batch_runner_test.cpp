#include "batch/batch_runner.h"
#include "engine/output_file.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system.h"
#include "tests/support/chunk_builder.h"
#ifndef KORVALT_NO_SNDFILE
#include "tests/support/sndfile_reader.h"
#endif
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;

test::Bytes monoWav(std::size_t frames, std::uint8_t value) {
  return test::ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(1, 44100, 16))
      .chunk("data", test::Bytes(frames * 2, value))
      .build();
}

test::Bytes stereoAiff(std::uint32_t frames) {
  return test::ChunkFile::aiff()
      .chunk("COMM", test::commData(2, frames, 16, test::extended80(48000)))
      .chunk("SSND", test::ssndData(test::Bytes(frames * 4, 0x21)))
      .build();
}

// Every entry below root with its bytes (folders as empty), by relative path.
std::map<std::string, test::Bytes> contentsBelow(const fs::path& root) {
  std::map<std::string, test::Bytes> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    contents[test::relativeText(entry.path(), root)] =
        entry.is_directory() ? test::Bytes{} : test::readFile(entry.path());
  }
  return contents;
}

bool anyHidden(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().front() == '.') return true;
  }
  return false;
}

struct BatchRun {
  BatchEnd end = BatchEnd::finished;
  std::vector<std::pair<std::size_t, std::string>> reports;
  bool onCallerThread = true;
};

BatchRun runOn(const std::vector<BatchFile>& files, int jobs, BatchCallbacks callbacks = {}) {
  BatchRun run;
  const auto caller = std::this_thread::get_id();
  callbacks.report = [&](std::size_t index, const FileReport& report) {
    run.onCallerThread = run.onCallerThread && std::this_thread::get_id() == caller;
    run.reports.emplace_back(index, report.line);
    return true;
  };
  callbacks.progress = [&](const BatchProgress&) {
    run.onCallerThread = run.onCallerThread && std::this_thread::get_id() == caller;
  };
  run.end = runBatch(files, jobs, callbacks);
  return run;
}

// Each file is converted with its own options, on the caller's thread and
// on the batch's threads alike: the title reaches the output only where the
// file keeps names and text.
TEST(RunBatch, EachFileIsConvertedWithItsOwnOptions) {
  const test::Bytes titled = test::ChunkFile::wav()
                                 .chunk("fmt ", test::fmtPcm(1, 44100, 16))
                                 .chunk("data", test::Bytes(200, 3))
                                 .chunk("LIST", test::listData("INFO", {{"INAM", test::zeroText("Take")}}))
                                 .build();
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    test::TempDir dir;
    std::vector<BatchFile> files;
    for (int i = 0; i < 6; ++i) {
      const fs::path source = dir / ("f" + std::to_string(i) + ".wav");
      test::writeFile(source, titled);
      const NamesAndText namesAndText = i % 2 == 0 ? NamesAndText::kept : NamesAndText::dropped;
      files.push_back({source, {}, {.namesAndText = namesAndText}});
    }
    ASSERT_EQ(runOn(files, jobs).end, BatchEnd::finished);
#ifndef KORVALT_NO_SNDFILE
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(test::readWithSndfile(dir / ("f" + std::to_string(i) + ".aif")).title, i % 2 == 0 ? "Take" : "")
          << "file " << i;
    }
#endif
  }
}

// Files whose output names meet: the same source twice, numbered and
// differently cased names, an output name taken before, outputs of two
// folders in one output folder; each case with and without the subfolder.
TEST(RunBatch, SameReportsAndOutputsForAnyNumberOfJobs) {
  const auto makeTree = [](const fs::path& root) {
    for (int i = 0; i < 6; ++i) test::writeFile(root / "many" / ("f" + std::to_string(i) + ".wav"), monoWav(300, 1));
    test::writeFile(root / "a/x.wav", monoWav(500, 2));
    test::writeFile(root / "a/x (1).wav", monoWav(400, 3));
    test::writeFile(root / "a/X.wav", monoWav(300, 4));
    test::writeFile(root / "a/x.aif", stereoAiff(200));
    test::writeFile(root / "a/x (1) (2).wav", monoWav(200, 5));
    test::writeFile(root / "b/x.wav", monoWav(100, 6));
    test::writeFile(root / "b/bad.wav", std::string("not audio"));
  };
  const auto filesIn = [](const fs::path& root, OutputChoices choices, bool oneOutputFolder) {
    if (oneOutputFolder) choices.outputFolder = root / "out";
    std::vector<BatchFile> files;
    for (const char* name : {"a/x.wav", "a/x.wav", "a/x (1).wav", "many/f0.wav", "a/X.wav", "a/x.aif",
                             "a/x (1) (2).wav", "b/x.wav", "b/bad.wav", "a/x.wav"}) {
      files.push_back({root / name, choices, {}});
    }
    for (int i = 1; i < 6; ++i) files.push_back({root / "many" / ("f" + std::to_string(i) + ".wav"), choices, {}});
    return files;
  };
  const struct {
    const char* what;
    OutputChoices choices;
    bool oneOutputFolder;
  } cases[] = {
      {"beside", {}, false},
      {"subfolder", {.useSubfolder = true}, false},
      {"overwrite", {.overwrite = true}, false},
      {"skip existing", {.skipExisting = true}, false},
      {"one output folder, subfolder", {.useSubfolder = true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir first;
    makeTree(first.path());
    const BatchRun one = runOn(filesIn(first.path(), c.choices, c.oneOutputFolder), 1);
    ASSERT_EQ(one.end, BatchEnd::finished);
    ASSERT_EQ(one.reports.size(), 15U);
    const auto expected = contentsBelow(first.path());
    for (int jobs : {3, 8}) {
      SCOPED_TRACE(jobs);
      test::TempDir dir;
      makeTree(dir.path());
      const BatchRun many = runOn(filesIn(dir.path(), c.choices, c.oneOutputFolder), jobs);
      EXPECT_EQ(many.end, BatchEnd::finished);
      EXPECT_EQ(many.reports, one.reports);
      EXPECT_TRUE(many.onCallerThread);
      EXPECT_TRUE(contentsBelow(dir.path()) == expected) << "outputs differ from one job's";
    }
  }
}

// Conversions of files whose names start with 'h' are held at their first
// piece until the batch is cancelled: they are half written when the cancel
// comes, whatever the timing.
struct HeldConversions {
  std::atomic<int> started{0};   // held files that reached their first piece
  std::atomic<int> finished{0};  // conversions that returned a report
  std::atomic<bool> released{false};

  FileReport convert(const fs::path& source, const OutputChoices& choices, const ConversionOptions& options,
                     const ProgressCallback& progress) {
    const bool hold = source.filename().string().front() == 'h';
    auto report = convertAndReportFile(source, choices, options, [&](double fraction) {
      if (hold) {
        ++started;
        while (!released.load()) std::this_thread::yield();
        // Until the batch's progress callback throws ConversionCancelled.
        for (;;) progress(fraction);
      }
      progress(fraction);
    });
    ++finished;
    return report;
  }
};

TEST(RunBatch, CancelStopsEveryRunningFileAndLeavesNoHiddenFile) {
  // Named hidden files, the kind a file system without unnamed ones gets, so
  // that the outputs being written can be seen.
  detail::allowUnnamedOutputFiles(false);
  test::TempDir dir;
  std::vector<BatchFile> files;
  for (int i = 0; i < 10; ++i) {
    const fs::path source = dir / std::to_string(i) / "hold.wav";
    test::writeFile(source, monoWav(1000, 7));
    files.push_back({source, {.useSubfolder = true}, {}});
  }
  const auto before = contentsBelow(dir.path());
  HeldConversions held;
  BatchCallbacks callbacks;
  callbacks.convert = [&](const fs::path& s, const OutputChoices& c, const ConversionOptions& o,
                          const ProgressCallback& p) { return held.convert(s, c, o, p); };
  // Cancelled once all four jobs are writing their outputs.
  callbacks.cancelRequested = [&] {
    if (held.started.load() < 4) return false;
    EXPECT_TRUE(anyHidden(dir.path())) << "the outputs are not being written";
    held.released = true;
    return true;
  };
  const BatchRun run = runOn(files, 4, callbacks);
  EXPECT_EQ(run.end, BatchEnd::cancelled);
  EXPECT_TRUE(run.reports.empty());
  EXPECT_EQ(held.started.load(), 4) << "no file starts after the cancel";
  EXPECT_EQ(held.finished.load(), 0);
  // Only the created subfolders remain of the outputs.
  auto after = contentsBelow(dir.path());
  for (int i = 0; i < 4; ++i) after.erase(std::to_string(i) + "/AIFF");
  EXPECT_TRUE(after == before) << "an output or a hidden file was left";
  detail::allowUnnamedOutputFiles(true);
}

TEST(RunBatch, FilesDoneBeforeACancelKeepTheirReports) {
  test::TempDir dir;
  std::vector<BatchFile> files;
  for (const char* name : {"h0.wav", "a1.wav", "a2.wav", "a3.wav", "a4.wav", "a5.wav"}) {
    test::writeFile(dir / name, monoWav(1000, 8));
    files.push_back({dir / name, {}, {}});
  }
  HeldConversions held;
  BatchCallbacks callbacks;
  callbacks.convert = [&](const fs::path& s, const OutputChoices& c, const ConversionOptions& o,
                          const ProgressCallback& p) { return held.convert(s, c, o, p); };
  // The first file is held; the cancel comes once two others are done.
  callbacks.cancelRequested = [&] {
    if (held.finished.load() < 2) return false;
    held.released = true;
    return true;
  };
  const BatchRun run = runOn(files, 3, callbacks);
  EXPECT_EQ(run.end, BatchEnd::cancelled);
  EXPECT_FALSE(anyHidden(dir.path()));
  EXPECT_FALSE(fs::exists(dir / "h0.aif"));
  // Each file that was written has its line, in list order, and no other.
  std::vector<std::pair<std::size_t, std::string>> written;
  for (std::size_t i = 1; i < files.size(); ++i) {
    const std::string name = "a" + std::to_string(i);
    if (fs::exists(dir / (name + ".aif"))) written.emplace_back(i, name + ".wav => " + name + ".aif  [16-bit, mono, 44100 Hz]");
  }
  EXPECT_GE(written.size(), 2U);
  EXPECT_EQ(run.reports, written);
}

// A cancel that comes once the last file is converted, while its output is
// flushed and put in place, or even after its line, still ends the batch as
// cancelled; what was converted keeps its output and its line.
TEST(RunBatch, ACancelAfterTheLastFileIsConvertedIsNotLost) {
  const struct {
    const char* name;
    int jobs;
    bool atLastPiece;  // else once the last line is handed over
  } cases[] = {{"one job, at the last file's last piece", 1, true},
               {"one job, after the last line", 1, false},
               {"four jobs, after the last line", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<BatchFile> files;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
      test::writeFile(dir / name, monoWav(20000, 4));
      files.push_back({dir / name, {}, {}});
    }
    bool cancel = false;
    std::vector<std::string> lines;
    BatchCallbacks callbacks;
    callbacks.progress = [&](const BatchProgress& progress) {
      if (c.atLastPiece && progress.file == files.size() - 1 && progress.fileFraction == 1.0) cancel = true;
    };
    callbacks.report = [&](std::size_t index, const FileReport& report) {
      lines.push_back(report.line);
      if (!c.atLastPiece && index == files.size() - 1) cancel = true;
      return true;
    };
    callbacks.cancelRequested = [&] { return cancel; };
    EXPECT_EQ(runBatch(files, c.jobs, callbacks), BatchEnd::cancelled);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(lines, (std::vector<std::string>{"a.wav => a.aif  [16-bit, mono, 44100 Hz]",
                                               "b.wav => b.aif  [16-bit, mono, 44100 Hz]",
                                               "c.wav => c.aif  [16-bit, mono, 44100 Hz]"}));
#ifndef KORVALT_NO_SNDFILE
    for (const char* name : {"a.aif", "b.aif", "c.aif"}) EXPECT_EQ(test::readWithSndfile(dir / name).frames, 20000) << name;
#endif
    EXPECT_FALSE(anyHidden(dir.path()));
  }
}

TEST(RunBatch, AReportNotTakenStopsTheBatch) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    test::TempDir dir;
    std::vector<BatchFile> files;
    for (int i = 0; i < 6; ++i) {
      test::writeFile(dir / ("f" + std::to_string(i) + ".wav"), monoWav(100, 9));
      files.push_back({dir / ("f" + std::to_string(i) + ".wav"), {}, {}});
    }
    std::vector<std::size_t> reported;
    BatchCallbacks callbacks;
    callbacks.report = [&](std::size_t index, const FileReport&) {
      reported.push_back(index);
      return index < 1;
    };
    EXPECT_EQ(runBatch(files, jobs, callbacks), BatchEnd::stopped);
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
    EXPECT_FALSE(anyHidden(dir.path()));
  }
}

TEST(RunBatch, ProgressCountsSourceBytes) {
  test::TempDir dir;
  test::writeFile(dir / "big.wav", monoWav(3 * 1024 * 1024, 1));
  test::writeFile(dir / "small.wav", monoWav(100, 1));
  const std::uint64_t total = fs::file_size(dir / "big.wav") + fs::file_size(dir / "small.wav");
  std::vector<BatchProgress> seen;
  BatchCallbacks callbacks;
  callbacks.progress = [&](const BatchProgress& progress) { seen.push_back(progress); };
  EXPECT_EQ(runBatch({{dir / "big.wav", {}, {}}, {dir / "small.wav", {}, {}}}, 1, callbacks), BatchEnd::finished);
  ASSERT_GE(seen.size(), 4U);
  EXPECT_EQ(seen.front().doneBytes, 0U);
  EXPECT_EQ(seen.front().name, "big.wav");
  EXPECT_EQ(seen.back().name, "small.wav");
  EXPECT_EQ(seen.back().doneBytes, total);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].totalBytes, total);
    if (i > 0) {
      EXPECT_GE(seen[i].doneBytes, seen[i - 1].doneBytes);
    }
  }
}

TEST(DefaultJobCount, CoresAtMostEight) {
  const int cores = static_cast<int>(platform::usableCores());
  EXPECT_EQ(defaultJobCount(), std::clamp(cores, 1, 8));
}

// On Linux the cores counted are those the process may run on (taskset):
// this thread's mask narrowed to one, two and three of its cores.
TEST(DefaultJobCount, FollowsTheAffinityMask) {
#ifndef __linux__
  GTEST_SKIP() << "CPU affinity masks are Linux's";
#else
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
  }
  for (std::size_t n = 1; n <= 3 && n <= allowed.size(); ++n) {
    SCOPED_TRACE(n);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &some);
    ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
    const unsigned usable = platform::usableCores();
    const int jobs = defaultJobCount();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable, n);
    EXPECT_EQ(jobs, static_cast<int>(n));
  }
#endif
}

}  // namespace
}  // namespace korvalt

namespace korvalt {
namespace {

// With one job or several the outputs are flushed while the next files are
// converted and published in list order: each is complete at its name, with
// no hidden file of its own left, when its line is handed over; a cancel puts
// in place and reports what was converted before it, and nothing else is left.
TEST(RunBatch, EachLineIsHandedOverAfterItsOutputIsInPlace) {
  // Named hidden files, so that an output not yet published can be seen.
  detail::allowUnnamedOutputFiles(false);
  const struct {
    const char* name;
    int jobs;
    std::size_t cancelAfterReports;  // 0: never
  } cases[] = {{"whole batch", 1, 0},
               {"cancelled after three lines", 1, 3},
               {"four jobs, whole batch", 4, 0},
               {"four jobs, cancelled after three lines", 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<BatchFile> files;
    std::vector<std::string> sources = {"b.aif", "take.wav", "take.wave", "broken.wav"};
    for (int i = 0; i < 100; ++i) sources.push_back("s" + std::to_string(i) + ".wav");
    for (const auto& name : sources) {
      if (name == "broken.wav") {
        test::writeFile(dir / name, test::Bytes{'R', 'I', 'F', 'F'});
      } else if (name == "b.aif") {
        test::writeFile(dir / name, stereoAiff(3000));
      } else {
        test::writeFile(dir / name, monoWav(5000, 3));
      }
      files.push_back({dir / name, {}, {}});
    }
    std::vector<std::string> lines;
    std::size_t reports = 0;
    BatchCallbacks callbacks;
    callbacks.report = [&](std::size_t index, const FileReport& report) {
      lines.push_back(report.line);
      ++reports;
      if (report.converted) {
        // "name => output  [...]": the output is there, whole.
        const auto start = report.line.find(" => ") + 4;
        const fs::path output = dir / report.line.substr(start, report.line.find("  [") - start);
        EXPECT_TRUE(fs::is_regular_file(output)) << report.line;
        const auto sourceSize = fs::file_size(files[index].source);
        EXPECT_GT(fs::file_size(output), sourceSize / 2) << report.line;
        for (const auto& entry : fs::directory_iterator(output.parent_path())) {
          EXPECT_NE(entry.path().filename().string().rfind("." + output.filename().string() + ".", 0), 0U)
              << "a hidden file of " << report.line;
        }
      }
      return true;
    };
    callbacks.cancelRequested = [&] { return c.cancelAfterReports != 0 && reports >= c.cancelAfterReports; };
    const BatchEnd end = runBatch(files, c.jobs, callbacks);
    EXPECT_EQ(end, c.cancelAfterReports == 0 ? BatchEnd::finished : BatchEnd::cancelled);
    EXPECT_FALSE(anyHidden(dir.path()));
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[0], "b.aif => b.wav  [16-bit, stereo, 48000 Hz]");
    EXPECT_EQ(lines[1], "take.wav => take.aif  [16-bit, mono, 44100 Hz]");
    // The second of a family sees the first one's name taken.
    EXPECT_EQ(lines[2], "take.wave => take (1).aif  [16-bit, mono, 44100 Hz]");
    EXPECT_EQ(lines[3].rfind("\xE2\x9C\x97 broken.wav: ", 0), 0U) << lines[3];
    // Every output has its line and every line its output.
    std::size_t outputs = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const auto extension = entry.path().extension();
      if (extension == ".aif" && entry.path().filename() != "b.aif") ++outputs;
      if (extension == ".wav" && entry.path().filename() == "b.wav") ++outputs;
    }
    EXPECT_EQ(outputs, lines.size() - 1);
    if (c.cancelAfterReports == 0) {
      EXPECT_EQ(lines.size(), files.size());
    }
  }
  detail::allowUnnamedOutputFiles(true);
}

}  // namespace
}  // namespace korvalt
