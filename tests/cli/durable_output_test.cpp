// Watches korvalt-convert's system calls with strace: every output's data is
// flushed to the disk, after its last write, before the call that makes the
// output visible at its name.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "chunk_builder.h"
#include "temp_dir.h"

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
int tracedConvert(const fs::path& log, const std::vector<std::string>& arguments) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<std::string> command = {
        "strace", "-f", "-qq", "-s", "0", "-o", log.string(),
        "-e", "trace=openat,open,creat,write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,sync_file_range,"
              "close,rename,renameat,renameat2,link,linkat",
        KORVALT_CONVERT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (!::freopen("/dev/null", "w", stdout)) ::_exit(126);
    ::execvp("strace", argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For the output that appears at output: its descriptor's writes, its flush
// and the call that gave it its name, in the order strace saw them.
void expectFlushedBeforeVisible(const std::vector<Call>& calls, const fs::path& output) {
  SCOPED_TRACE(output.string());
  const std::string quotedOutput = "\"" + output.string() + "\"";
  const std::string hiddenPrefix = "\"" + (output.parent_path() / ("." + output.filename().string())).string();
  // The descriptor the output was written through: the hidden file, or an
  // unnamed one in the output's folder.
  std::optional<std::string> fd;
  std::size_t opened = 0;
  for (const auto& call : calls) {
    const bool hidden = call.text.find(hiddenPrefix) != std::string::npos;
    const bool unnamed = call.text.find("O_TMPFILE") != std::string::npos &&
                         call.text.find("\"" + output.parent_path().string() + "\"") != std::string::npos;
    if ((call.name == "openat" || call.name == "open") && (hidden || unnamed) && call.succeeded()) {
      fd = call.text.substr(call.text.rfind("= ") + 2);
      opened = call.end;
    }
  }
  ASSERT_TRUE(fd.has_value()) << "no hidden or unnamed file opened for the output";

  std::optional<std::size_t> lastWriteEnd;
  std::optional<std::size_t> flushStart;
  std::optional<std::size_t> flushEnd;
  std::optional<std::size_t> visible;
  std::size_t writes = 0;
  for (const auto& call : calls) {
    if (call.start < opened) continue;
    const bool onFd = call.firstArgument() == *fd;
    if (onFd && call.name == "close") break;
    if (onFd && call.name.find("write") != std::string::npos) {
      ++writes;
      lastWriteEnd = call.end;
      EXPECT_FALSE(flushStart.has_value()) << "written after the flush: " << call.text;
    }
    if (onFd && (call.name == "fsync" || call.name == "fdatasync") && call.succeeded() && !flushStart) {
      flushStart = call.start;
      flushEnd = call.end;
    }
  }
  for (const auto& call : calls) {
    if ((call.name.rfind("rename", 0) == 0 || call.name.rfind("link", 0) == 0) &&
        call.text.find(quotedOutput) != std::string::npos && call.succeeded()) {
      visible = call.start;
    }
  }
  EXPECT_GT(writes, 0U);
  ASSERT_TRUE(flushStart.has_value()) << "the output was never flushed";
  ASSERT_TRUE(visible.has_value()) << "no call gave the output its name";
  ASSERT_TRUE(lastWriteEnd.has_value());
  EXPECT_LT(*lastWriteEnd, *flushStart);
  EXPECT_LT(*flushEnd, *visible);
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

}  // namespace
}  // namespace korvalt
