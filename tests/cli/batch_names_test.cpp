// The names the outputs of one batch take, and of several runs at once over
// the same folder: no output ever replaces another output of its batch, and
// a file skipped because its output exists is never given a numbered copy.
// libsndfile reads back every output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

#ifdef KORVALT_CONVERT_UNDER_WINE
constexpr bool kUnderWine = true;
#else
constexpr bool kUnderWine = false;
#endif

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using test::TempDir;

// A WAV or AIFF file whose samples tell it from every other one of seed.
Bytes sourceFile(bool wav, std::uint32_t seed) {
  ChunkFile file = wav ? ChunkFile::wav() : ChunkFile::aiff();
  auto samples = file.writer();
  for (std::uint32_t i = 0; i < 400; ++i) {
    const auto value = static_cast<std::uint16_t>(seed * 7919U + i * 37U);
    samples.u16(value);
  }
  if (wav) return file.chunk("fmt ", test::fmtPcm(1, 44100, 16)).chunk("data", samples.bytes()).build();
  return file.chunk("COMM", test::commData(1, 400, 16, test::extended80(44100)))
      .chunk("SSND", test::ssndData(samples.bytes()))
      .build();
}

std::vector<int> samplesOf(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
    return {};
  }
  std::vector<int> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_read_int(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return samples;
}

struct Outcome {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Starts the program with its standard output to out; the caller waits.
pid_t start(const std::vector<std::string>& arguments, const fs::path& out) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null = ::open("/dev/null", O_WRONLY);
  if (fd < 0 || null < 0 || ::dup2(fd, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  std::vector<char*> argv{const_cast<char*>(KORVALT_CONVERT)};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(KORVALT_CONVERT, argv.data());
  ::_exit(127);
}

Outcome finish(pid_t child, const fs::path& out) {
  int status = 0;
  ::waitpid(child, &status, 0);
  Outcome run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto bytes = test::readFile(out);
  std::string line;
  for (const std::uint8_t byte : bytes) {
    if (byte != '\n') line += static_cast<char>(byte);
    else run.lines.push_back(std::exchange(line, {}));
  }
  return run;
}

// "name => output  [summary]": the output's name, empty for another line.
std::string outputIn(const std::string& line) {
  const auto arrow = line.find(" => ");
  const auto bracket = line.find("  [", arrow == std::string::npos ? 0 : arrow);
  if (arrow == std::string::npos || bracket == std::string::npos) return {};
  return line.substr(arrow + 4, bracket - arrow - 4);
}

bool isAudioName(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".wav" || ext == ".aif";
}

// Every hidden entry below folder.
std::vector<std::string> hiddenBelow(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().front() == '.') hidden.push_back(entry.path().string());
  }
  return hidden;
}

// One folder whose files' outputs all want the same few names, and two roots
// whose files meet in one output folder. With overwrite on or off and any
// number of jobs each source gets an output of its own, named by its line.
TEST(BatchNames, OutputsOfOneBatchNeverReplaceEachOther) {
  const struct Source {
    const char* path;  // below the test folder
    bool wav;
  } sources[] = {
      {"one/x.wav", true},      {"one/x.wave", true},           {"one/x (1).wav", true},
      {"one/x (1) (1).wav", true}, {"one/y.aif", false},        {"one/y.AIFF", false},
      {"roots/a/s.wav", true},  {"roots/b/s.wav", true},        {"roots/a/sub/t.wav", true},
      {"roots/b/sub/t.wav", true},
  };
  for (const bool overwrite : {false, true}) {
    for (const char* jobs : {"1", "8"}) {
      SCOPED_TRACE(std::string(overwrite ? "--overwrite" : "no overwrite") + ", --jobs " + jobs);
      const TempDir dir;
      std::map<std::string, Bytes> written;
      std::uint32_t seed = 0;
      for (const auto& source : sources) {
        written[source.path] = sourceFile(source.wav, ++seed);
        test::writeFile(dir / source.path, written[source.path]);
      }
      std::vector<std::string> common = {"--quiet", "--jobs", jobs};
      if (overwrite) common.emplace_back("--overwrite");
      // The folder of same names as files in the order given, the roots by folder.
      std::vector<std::string> first = common;
      for (const char* name : {"x.wav", "x.wave", "x (1).wav", "x (1) (1).wav", "y.aif", "y.AIFF"}) {
        first.push_back((dir / "one" / name).string());
      }
      std::vector<std::string> second = common;
      for (const char* root : {"a", "b"}) second.push_back((dir / "roots" / root).string());
      second.insert(second.end(), {"--output-dir", (dir / "out").string()});

      // Each line's source and output folder.
      std::vector<std::pair<fs::path, fs::path>> expected;
      for (std::size_t i = 0; i < 6; ++i) expected.emplace_back(dir / sources[i].path, dir / "one");
      const Outcome folder = finish(start(first, dir / "stdout"), dir / "stdout");
      const Outcome roots = finish(start(second, dir / "stdout2"), dir / "stdout2");
      EXPECT_EQ(folder.exitCode, 0);
      EXPECT_EQ(roots.exitCode, 0);
      ASSERT_EQ(folder.lines.size(), 6U);
      ASSERT_EQ(roots.lines.size(), 4U);

      std::set<fs::path> outputs;
      const auto check = [&](const std::string& line, const fs::path& source, const fs::path& folderOfOutput) {
        SCOPED_TRACE(line);
        const std::string name = outputIn(line);
        ASSERT_FALSE(name.empty());
        const fs::path output = folderOfOutput / name;
        EXPECT_TRUE(outputs.insert(output).second) << "two lines name " << output;
        EXPECT_EQ(samplesOf(output), samplesOf(source));
      };
      for (std::size_t i = 0; i < 6; ++i) check(folder.lines[i], expected[i].first, expected[i].second);
      // The roots' files in collected order: a's, then b's, s before sub/t.
      check(roots.lines[0], dir / "roots/a/s.wav", dir / "out");
      check(roots.lines[1], dir / "roots/a/sub/t.wav", dir / "out/sub");
      check(roots.lines[2], dir / "roots/b/s.wav", dir / "out");
      check(roots.lines[3], dir / "roots/b/sub/t.wav", dir / "out/sub");

      // Nothing else was written, and no source changed.
      std::size_t files = 0;
      for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file() && isAudioName(entry.path())) ++files;
      }
      const std::size_t sourceFiles = std::count_if(std::begin(sources), std::end(sources),
                                                    [](const Source& s) { return isAudioName(s.path); });
      EXPECT_EQ(files, sourceFiles + outputs.size());
      for (const auto& [path, bytes] : written) EXPECT_EQ(test::readFile(dir / path), bytes) << path;
      EXPECT_TRUE(hiddenBelow(dir.path()).empty()) << ::testing::PrintToString(hiddenBelow(dir.path()));
    }
  }
}

// Four runs with --skip-existing started at once over one folder: each
// source ends with exactly one output, written by one of the runs and
// skipped by the others; no numbered copy appears.
TEST(BatchNames, RunsAtOnceWithSkipExistingMakeOneOutputEach) {
  if (kUnderWine) GTEST_SKIP() << "Wine programs started many at once now and then fail to start";
  constexpr int kSources = 40;
  constexpr int kRuns = 4;
  const TempDir dir;
  std::vector<Bytes> written;
  for (int i = 0; i < kSources; ++i) {
    written.push_back(sourceFile(true, static_cast<std::uint32_t>(i)));
    test::writeFile(dir / "folder" / ("take " + std::to_string(100 + i) + ".wav"), written.back());
  }
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    // Into the subfolder, which no run takes for sources.
    children.push_back(start({"--quiet", "--skip-existing", "--subfolder", "--jobs", "4", (dir / "folder").string()},
                             dir / ("stdout" + std::to_string(run))));
  }
  std::map<std::string, int> converted;  // by source name
  int skipped = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Outcome outcome = finish(children[static_cast<std::size_t>(run)], dir / ("stdout" + std::to_string(run)));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.lines.size(), static_cast<std::size_t>(kSources));
    for (const auto& line : outcome.lines) {
      if (!outputIn(line).empty()) {
        ++converted[line.substr(0, line.find(" => "))];
        EXPECT_EQ(outputIn(line).find(" ("), std::string::npos) << line;
      } else {
        EXPECT_NE(line.find("skipped"), std::string::npos) << line;
        ++skipped;
      }
    }
  }
  EXPECT_EQ(skipped, (kRuns - 1) * kSources);
  for (int i = 0; i < kSources; ++i) {
    const std::string name = "take " + std::to_string(100 + i);
    EXPECT_EQ(converted[name + ".wav"], 1) << name;
    EXPECT_EQ(test::readFile(dir / "folder" / (name + ".wav")), written[static_cast<std::size_t>(i)]);
    EXPECT_EQ(samplesOf(dir / "folder" / "AIFF" / (name + ".aif")), samplesOf(dir / "folder" / (name + ".wav")));
  }
  // The sources, the subfolder and one output each.
  EXPECT_EQ(test::entriesBelow(dir / "folder").size(), static_cast<std::size_t>(2 * kSources + 1));
  EXPECT_TRUE(hiddenBelow(dir.path()).empty());
}

}  // namespace
}  // namespace korvalt
