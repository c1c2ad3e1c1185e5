// Watches korvalt-convert's system calls with strace: every output's data is
// flushed to the disk, after its last write, before the call that makes the
// output visible at its name.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using test::TempDir;

// One system call as strace saw it: where in the log it started and ended
// (an unfinished call ends at its "resumed" line) and its text put together.
struct Call {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string name;
  std::string text;  // "name(arguments) = result"
  std::string firstArgument() const {
    const auto open = text.find('(');
    const auto stop = text.find_first_of(",)", open);
    return text.substr(open + 1, stop - open - 1);
  }
  bool succeeded() const { return std::regex_search(text, std::regex(R"(\)\s+= [0-9]+$)")); }
};

std::vector<Call> readTrace(const fs::path& log) {
  std::ifstream in(log);
  std::vector<Call> calls;
  std::map<std::string, Call> unfinished;  // by thread
  const std::regex line(R"(^(\d+) +(.*)$)");
  const std::regex resumed(R"(^<\.\.\. (\w+) resumed>(.*)$)");
  const std::regex begun(R"(^(\w+)\((.*) <unfinished \.\.\.>$)");
  const std::regex whole(R"(^(\w+)\(.*$)");
  std::string text;
  for (std::size_t index = 0; std::getline(in, text); ++index) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    const std::string thread = m[1];
    const std::string rest = m[2];
    if (std::regex_match(rest, m, resumed)) {
      auto it = unfinished.find(thread);
      if (it == unfinished.end()) continue;
      Call call = it->second;
      unfinished.erase(it);
      call.end = index;
      call.text += m[2].str();
      calls.push_back(call);
    } else if (std::regex_match(rest, m, begun)) {
      unfinished[thread] = Call{index, index, m[1], m[1].str() + "(" + m[2].str()};
    } else if (std::regex_match(rest, m, whole)) {
      calls.push_back(Call{index, index, m[1], rest});
    }
  }
  return calls;
}

bool straceWorks() { return std::system("strace -f -qq -o /dev/null true > /dev/null 2>&1") == 0; }

// Runs korvalt-convert with arguments under strace; returns its exit status.
// Written strings are shown up to shown bytes (a report line's start);
// injection, when given, is a strace fault injection ("fsync:signal=INT"),
// straceOptions more options for strace; standard output goes to out.
int tracedConvert(const fs::path& log, const std::vector<std::string>& arguments, int shown = 0,
                  const std::string& injection = {}, const fs::path& out = "/dev/null",
                  const std::vector<std::string>& straceOptions = {}) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<std::string> command = {
        "strace", "-f", "-qq", "-y", "-s", std::to_string(shown), "-o", log.string(),
        "-e", "trace=openat,open,creat,write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,sync_file_range,"
              "close,rename,renameat,renameat2,link,linkat,mkdir,mkdirat"};
    if (!injection.empty()) command.insert(command.end(), {"-e", "inject=" + injection});
    command.insert(command.end(), straceOptions.begin(), straceOptions.end());
    command.emplace_back(KORVALT_CONVERT);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (!::freopen(out.c_str(), "w", stdout)) ::_exit(126);
    ::execvp("strace", argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The descriptor N of a path "/proc/self/fd/N" in text, if any.
std::optional<std::string> descriptorIn(const std::string& text) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(R"re("/proc/self/fd/(\d+)")re"))) return m[1].str();
  return std::nullopt;
}

// For the output that appears at output: the call that gave it its name,
// the file it was written as, and that file's writes and flush before it, in
// the order strace saw them. strace -y names each descriptor's file after
// it ("3</folder/#1234>(deleted)" for an unnamed one), which tells the files
// apart however descriptor numbers are used again.
void expectFlushedBeforeVisible(const std::vector<Call>& calls, const fs::path& output) {
  SCOPED_TRACE(output.string());
  const std::string quotedOutput = "\"" + output.string() + "\"";
  const auto namesOutput = [&](const Call& call) {
    const auto at = call.text.find(quotedOutput);
    return (call.name.rfind("rename", 0) == 0 || call.name.rfind("link", 0) == 0) && call.succeeded() &&
           at != std::string::npos && at > call.text.find(',');
  };
  std::optional<std::size_t> visible;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (namesOutput(calls[i])) visible = i;
  }
  ASSERT_TRUE(visible.has_value()) << "no call gave the output its name";
  const Call& named = calls[*visible];

  // Linked from its descriptor, or renamed from a hidden name that was
  // linked from its descriptor or created as such.
  std::optional<std::string> fd = descriptorIn(named.text);
  std::size_t searchBefore = named.start;
  std::string hidden;
  if (!fd) {
    const auto open = named.text.find('"');
    hidden = named.text.substr(open + 1, named.text.find('"', open + 1) - open - 1);
    for (const auto& call : calls) {
      if (call.name == "linkat" && call.succeeded() && call.start < named.start &&
          call.text.find("\"" + hidden + "\"") != std::string::npos && descriptorIn(call.text)) {
        fd = descriptorIn(call.text);
        searchBefore = call.start;
      }
    }
  }
  // The file: the last one seen behind that descriptor before, or the
  // hidden name itself.
  std::string file = hidden.empty() ? "" : "<" + hidden + ">";
  if (fd) {
    std::size_t latest = 0;
    for (const auto& call : calls) {
      const std::string argument = call.firstArgument();
      if (call.start < searchBefore && call.start >= latest && argument.rfind(*fd + "<", 0) == 0) {
        latest = call.start;
        file = argument.substr(fd->size());
      }
    }
  }
  ASSERT_FALSE(file.empty()) << "no file found for " << named.text;
  const auto onFile = [&](const Call& call) {
    const std::string argument = call.firstArgument();
    const auto bracket = argument.find('<');
    return bracket != std::string::npos && argument.substr(bracket) == file;
  };

  std::optional<std::size_t> lastWriteEnd;
  std::optional<std::size_t> flushStart;
  std::optional<std::size_t> flushEnd;
  std::size_t writes = 0;
  for (const auto& call : calls) {
    if (call.start >= named.start || !onFile(call)) continue;
    if (call.name.find("write") != std::string::npos) {
      ++writes;
      if (!lastWriteEnd || call.end > *lastWriteEnd) lastWriteEnd = call.end;
    }
    if ((call.name == "fsync" || call.name == "fdatasync") && call.succeeded() &&
        (!flushStart || call.start < *flushStart)) {
      flushStart = call.start;
      flushEnd = call.end;
    }
  }
  EXPECT_GT(writes, 0U) << file;
  ASSERT_TRUE(flushStart.has_value()) << "the output was never flushed: " << file;
  ASSERT_TRUE(lastWriteEnd.has_value());
  EXPECT_LT(*lastWriteEnd, *flushStart) << "written after the flush: " << file;
  EXPECT_LT(*flushEnd, named.start);
}

// The argument of a call on a descriptor names path ("5</folder>").
bool onPath(const Call& call, const fs::path& path) {
  const std::string argument = call.firstArgument();
  const auto bracket = argument.find('<');
  return bracket != std::string::npos && argument.substr(bracket) == "<" + path.string() + ">";
}

// The write of the report line that begins "source => ", on standard output.
std::optional<std::size_t> reportLine(const std::vector<Call>& calls, const std::string& source) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    if (call.name == "write" && call.firstArgument().rfind("1<", 0) == 0 &&
        call.text.find("\"" + source + " => ") != std::string::npos) {
      return i;
    }
  }
  return std::nullopt;
}

// A successful flush of folder that starts after the call at after ends and
// ends before the call at before starts.
bool folderFlushedBetween(const std::vector<Call>& calls, const fs::path& folder, std::size_t after,
                          std::size_t before) {
  return std::any_of(calls.begin(), calls.end(), [&](const Call& call) {
    return (call.name == "fsync" || call.name == "fdatasync") && call.succeeded() && onPath(call, folder) &&
           call.start > calls[after].end && call.end < calls[before].start;
  });
}

// The output's name is made durable by a flush of its folder after the call
// that gave the name and before its report line is written.
void expectDurableBeforeReported(const std::vector<Call>& calls, const fs::path& output, const std::string& source) {
  SCOPED_TRACE(output.string());
  const std::string quotedOutput = "\"" + output.string() + "\"";
  std::optional<std::size_t> named;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    const auto at = call.text.find(quotedOutput);
    if ((call.name.rfind("rename", 0) == 0 || call.name.rfind("link", 0) == 0) && call.succeeded() &&
        at != std::string::npos && at > call.text.find(',')) {
      named = i;
    }
  }
  ASSERT_TRUE(named.has_value()) << "no call gave the output its name";
  const auto line = reportLine(calls, source);
  ASSERT_TRUE(line.has_value()) << "no report line for " << source;
  EXPECT_LT(calls[*named].end, calls[*line].start) << "reported before it had its name";
  EXPECT_TRUE(folderFlushedBetween(calls, output.parent_path(), *named, *line))
      << "the folder was not flushed between the name and the report line";
}

Bytes wavOf(std::uint32_t frames) {
  ChunkFile file = ChunkFile::wav();
  auto samples = file.writer();
  for (std::uint32_t i = 0; i < frames; ++i) samples.u16(static_cast<std::uint16_t>(i * 37U)).u16(0x1234);
  return file.chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", samples.bytes()).build();
}

Bytes aiffOf(std::uint32_t frames) {
  ChunkFile file = ChunkFile::aiff();
  auto samples = file.writer();
  for (std::uint32_t i = 0; i < frames; ++i) samples.u8(static_cast<std::uint8_t>(i)).u8(0x12).u8(0x34);
  return file.chunk("COMM", test::commData(1, frames, 24, test::extended80(48000)))
      .chunk("SSND", test::ssndData(samples.bytes()))
      .build();
}

TEST(DurableOutput, DataIsOnTheDiskBeforeTheOutputAppears) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const struct {
    const char* name;
    const char* source;
    const char* output;
    Bytes bytes;
    bool oldOutput;  // a file stands at the output name and is replaced
  } cases[] = {
      {"small WAV, one piece", "small.wav", "small.aif", wavOf(1000), false},
      {"WAV of 20 MiB, many pieces", "large.wav", "large.aif", wavOf(5 * 1024 * 1024), false},
      {"AIFF of 21 MiB replacing an old output", "large.aif", "large.wav", aiffOf(7 * 1024 * 1024), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    test::writeFile(dir / c.source, c.bytes);
    if (c.oldOutput) test::writeFile(dir / c.output, Bytes{'o', 'l', 'd'});
    std::vector<std::string> arguments = {"--quiet"};
    if (c.oldOutput) arguments.emplace_back("--overwrite");
    arguments.push_back((dir / c.source).string());
    ASSERT_EQ(tracedConvert(dir / "trace", arguments), 0);
    ASSERT_GT(fs::file_size(dir / c.output), c.bytes.size() / 2);
    expectFlushedBeforeVisible(readTrace(dir / "trace"), dir / c.output);
  }
}

// A folder converted one file at a time: the outputs are flushed on other
// threads while the next files are converted, each still before it appears.
TEST(DurableOutput, EachOutputOfAFolderIsOnTheDiskBeforeItAppears) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const TempDir dir;
    for (int i = 0; i < 20; ++i) test::writeFile(dir / "folder" / ("f" + std::to_string(i) + ".wav"), wavOf(20000));
    ASSERT_EQ(tracedConvert(dir / "trace", {"--quiet", "--jobs", jobs, (dir / "folder").string()}), 0);
    const auto calls = readTrace(dir / "trace");
    for (int i = 0; i < 20; ++i) expectFlushedBeforeVisible(calls, dir / "folder" / ("f" + std::to_string(i) + ".aif"));
  }
}

// Each output: flushed, given its name, its folder flushed, and only then
// its line on standard output; a folder made for the outputs is flushed
// with the folder that holds it before any line. One job and several, in
// place and into a new subfolder.
TEST(DurableOutput, EachNameIsDurableBeforeItsLine) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  for (const char* jobs : {"1", "4"}) {
    for (const bool subfolder : {false, true}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs + (subfolder ? ", --subfolder" : ""));
      const TempDir temp;
      const fs::path dir = fs::canonical(temp.path());
      constexpr int kFiles = 12;
      for (int i = 0; i < kFiles; ++i) test::writeFile(dir / "folder" / ("f" + std::to_string(i) + ".wav"), wavOf(2000));
      std::vector<std::string> arguments = {"--quiet", "--jobs", jobs};
      if (subfolder) arguments.emplace_back("--subfolder");
      arguments.push_back((dir / "folder").string());
      ASSERT_EQ(tracedConvert(dir / "trace", arguments, 64), 0);
      const auto calls = readTrace(dir / "trace");
      const fs::path outputs = subfolder ? dir / "folder" / "AIFF" : dir / "folder";
      std::optional<std::size_t> firstLine;
      for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        expectFlushedBeforeVisible(calls, outputs / (name + ".aif"));
        expectDurableBeforeReported(calls, outputs / (name + ".aif"), name + ".wav");
        const auto line = reportLine(calls, name + ".wav");
        if (line && (!firstLine || *line < *firstLine)) firstLine = line;
      }
      if (subfolder && firstLine) {
        std::optional<std::size_t> made;
        for (std::size_t i = 0; i < calls.size(); ++i) {
          if (calls[i].name.rfind("mkdir", 0) == 0 && calls[i].succeeded() &&
              calls[i].text.find("\"" + outputs.string() + "\"") != std::string::npos) {
            made = i;
          }
        }
        ASSERT_TRUE(made.has_value()) << "the subfolder was not made";
        EXPECT_TRUE(folderFlushedBetween(calls, outputs, *made, *firstLine)) << "new folder not flushed";
        EXPECT_TRUE(folderFlushedBetween(calls, dir / "folder", *made, *firstLine)) << "its parent not flushed";
      }
    }
  }
}

// Ctrl+C once the last file is converted, while its output is put in place
// and while its folder is flushed: the run still ends interrupted (130), the
// output in place with its line, never as if it had not been asked to stop.
// The signal comes from strace at that call (-P names the path it acts on).
TEST(DurableOutput, AnInterruptDuringTheLastFlushIsNotLost) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const struct {
    const char* name;
    const char* injection;
    const char* at;  // the path of the call, below the folder
  } cases[] = {{"putting the output in place", "linkat:signal=INT:when=1", "in/take.aif"},
               {"flushing its folder", "fsync:signal=INT:when=1", "in"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir temp;
    const fs::path dir = fs::canonical(temp.path());
    test::writeFile(dir / "in" / "take.wav", wavOf(20000));
    const int status =
        tracedConvert(dir / "trace", {"--quiet", (dir / "in" / "take.wav").string()}, 0, c.injection, dir / "out",
                      {"-P", (dir / c.at).string()});
    EXPECT_EQ(status, 130);
    const Bytes out = test::readFile(dir / "out");
    EXPECT_EQ(std::string(out.begin(), out.end()), "take.wav => take.aif  [16-bit, stereo, 44100 Hz]\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "in")) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"take.aif", "take.wav"}));
  }
}

// A folder of sources, half of them with an old output at their output
// name, converted with --overwrite and killed at random points: afterwards
// each output name holds the old file or the complete new output, or (where
// no old file stood) nothing; a hidden file is left only beside an old file
// that was being replaced at the moment of the kill, never in place of an
// output.
TEST(DurableOutput, KilledRunWithOverwriteLeavesOldOrNewOutputs) {
  constexpr int kFiles = 6;
  const Bytes old = {'o', 'l', 'd'};
  std::vector<Bytes> sources;
  for (int i = 0; i < kFiles; ++i) sources.push_back(wavOf(20000 + 1000 * static_cast<std::uint32_t>(i)));
  const auto makeFolder = [&](const fs::path& folder) {
    for (int i = 0; i < kFiles; ++i) {
      test::writeFile(folder / ("s" + std::to_string(i) + ".wav"), sources[static_cast<std::size_t>(i)]);
      if (i % 2 == 0) test::writeFile(folder / ("s" + std::to_string(i) + ".aif"), old);
    }
  };
  // The sources named one by one: the old outputs are no sources.
  const auto run = [](const fs::path& folder, const char* jobs) {
    std::vector<std::string> command = {KORVALT_CONVERT, "--quiet", "--overwrite", "--jobs", jobs};
    for (int i = 0; i < kFiles; ++i) command.push_back((folder / ("s" + std::to_string(i) + ".wav")).string());
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      if (!::freopen("/dev/null", "w", stdout) || !::freopen("/dev/null", "w", stderr)) ::_exit(126);
      ::execv(KORVALT_CONVERT, argv.data());
      ::_exit(127);
    }
    return child;
  };

  // The complete outputs, from a run left alone, and how long it takes.
  const TempDir dir;
  makeFolder(dir / "whole");
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(run(dir / "whole", "1"), &status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<Bytes> complete;
  for (int i = 0; i < kFiles; ++i) complete.push_back(test::readFile(dir / "whole" / ("s" + std::to_string(i) + ".aif")));

  // Kills at random moments up to a bound that adapts to how long a run
  // takes now: halved after a run that finished first, grown after a kill.
  std::mt19937 random(12345);
  double bound = static_cast<double>(took.count()) / 2;
  constexpr int kRounds = 20;
  int killedEarly = 0;
  const auto loopStart = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds && std::chrono::steady_clock::now() - loopStart < std::chrono::seconds(4);
       ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path folder = dir / ("round" + std::to_string(round));
    makeFolder(folder);
    const pid_t child = run(folder, round % 2 == 0 ? "1" : "4");
    std::uniform_real_distribution<double> delay(0, bound);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(delay(random))));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    const bool killed = WIFSIGNALED(status);
    killedEarly += killed ? 1 : 0;
    bound = killed ? bound * 1.2 : bound / 2;
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.front() == '.') hidden.push_back(name);
    }
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "s" + std::to_string(i);
      SCOPED_TRACE(name);
      EXPECT_EQ(test::readFile(folder / (name + ".wav")), sources[static_cast<std::size_t>(i)]) << "source changed";
      const fs::path output = folder / (name + ".aif");
      const bool hadOld = i % 2 == 0;
      if (fs::exists(output)) {
        const Bytes now = test::readFile(output);
        EXPECT_TRUE(now == complete[static_cast<std::size_t>(i)] || (hadOld && now == old)) << "a damaged output";
      } else {
        EXPECT_FALSE(hadOld) << "the old output went missing";
      }
      const bool hiddenLeft = std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) {
        return h.rfind("." + name + ".aif.", 0) == 0;
      });
      EXPECT_TRUE(!hiddenLeft || hadOld) << "a hidden file where no old output was replaced";
    }
    // Only the sources, the outputs and such hidden files.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.front() == '.' || name.find(".wav") != std::string::npos || name.find(".aif") != std::string::npos)
          << name;
      EXPECT_EQ(name.find(" ("), std::string::npos) << name;
    }
  }
  // Runs were killed while they worked, not only after.
  EXPECT_GE(killedEarly, 3);
}

// With --overwrite an output whose name is free is linked straight to it,
// so that no moment leaves it under a hidden name only; one that replaces
// an old file goes through a hidden name renamed over the old one.
TEST(DurableOutput, OverwriteLinksStraightToAFreeName) {
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const TempDir temp;
  const fs::path dir = fs::canonical(temp.path());
  std::vector<std::string> arguments = {"--quiet", "--overwrite"};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "s" + std::to_string(i);
    test::writeFile(dir / (name + ".wav"), wavOf(1000));
    if (i % 2 == 1) test::writeFile(dir / (name + ".aif"), Bytes{'o', 'l', 'd'});
    arguments.push_back((dir / (name + ".wav")).string());
  }
  ASSERT_EQ(tracedConvert(dir / "trace", arguments), 0);
  const auto calls = readTrace(dir / "trace");
  for (int i = 0; i < 4; ++i) {
    const std::string output = (dir / ("s" + std::to_string(i) + ".aif")).string();
    SCOPED_TRACE(output);
    const bool replaced = i % 2 == 1;
    int straight = 0;
    int renamed = 0;
    int hiddenLinks = 0;
    for (const auto& call : calls) {
      if (!call.succeeded()) continue;
      if (call.name == "linkat" && descriptorIn(call.text)) {
        if (call.text.find("\"" + output + "\"") != std::string::npos) ++straight;
        if (call.text.find("/.s" + std::to_string(i) + ".aif.") != std::string::npos) ++hiddenLinks;
      }
      if (call.name.rfind("rename", 0) == 0 && call.text.find(", \"" + output + "\"") != std::string::npos) ++renamed;
    }
    EXPECT_EQ(straight, replaced ? 0 : 1);
    EXPECT_EQ(hiddenLinks + renamed, replaced ? 2 : 0);
    EXPECT_EQ(test::readFile(dir / ("s" + std::to_string(i) + ".wav")), wavOf(1000));
  }
  EXPECT_TRUE(test::hiddenEntries(dir).empty());
}

}  // namespace
}  // namespace korvalt
