// What both converters leave behind when writing fails: whatever stood at the
// output path stays as it was, and no partial or hidden file remains.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/aiff_to_wav.h"
#ifndef _WIN32
#include "tests/support/child_process.h"
#endif
#include "tests/support/chunk_builder.h"
#include "engine/conversion_error.h"
#ifdef _WIN32
#include "engine/mapped_file.h"
#endif
#include "tests/support/temp_dir.h"
#include "engine/wav_to_aiff.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using test::readFile;
using test::TempDir;
using test::writeFile;

using Converter = ConversionResult (*)(const fs::path&, const OutputTarget&, const ProgressCallback&,
                                       const ConversionOptions&);

struct Direction {
  const char* name;
  Converter convert;
  Bytes source;  // 16-bit stereo, 1200000 frames: three pieces
};

std::vector<Direction> directions() {
  const Bytes samples(4800000, 0x5A);
  return {
      {"WAV to AIFF", convertWavToAiff,
       ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", samples).build()},
      {"AIFF to WAV", convertAiffToWav,
       ChunkFile::aiff()
           .chunk("COMM", test::commData(2, 1200000, 16, test::extended80(44100)))
           .chunk("SSND", test::ssndData(samples))
           .build()},
  };
}

const Bytes kOld = {'o', 'l', 'd'};

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Cancelled {};

TEST(WriterFailure, ProgressThatThrowsCancelsCleanly) {
  for (const auto& d : directions()) {
    SCOPED_TRACE(d.name);
    const TempDir dir;
    writeFile(dir / "in", d.source);
    writeFile(dir / "out", kOld);
    int calls = 0;
    EXPECT_THROW(d.convert(dir / "in", dir / "out",
                           [&](double) {
                             if (++calls == 2) throw Cancelled{};
                           }, {}),
                 Cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(readFile(dir / "out"), kOld);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in", "out"}));
  }
}

// Another program cuts the source short after the first piece: the pages the
// mapping still promises are gone, and the read must end with an I/O error,
// not with the process.
TEST(WriterFailure, SourceShortenedWhileReadIsAnError) {
  for (const auto& d : directions()) {
    SCOPED_TRACE(d.name);
    const TempDir dir;
    writeFile(dir / "in", d.source);
#ifdef _WIN32
    {
      const MappedFile mapped(dir / "in");
      std::error_code shortened;
      fs::resize_file(dir / "in", 64, shortened);
      if (shortened) GTEST_SKIP() << "the system does not let a mapped file be shortened: " << shortened.message();
    }
    writeFile(dir / "in", d.source);
#endif
    writeFile(dir / "out", kOld);
    int calls = 0;
    try {
      d.convert(dir / "in", dir / "out", [&](double) {
        if (++calls == 1) fs::resize_file(dir / "in", 64);
      }, {});
      ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
      EXPECT_EQ(e.code().value(), EIO);
      EXPECT_EQ(errorMessage(e), "Input/output error");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readFile(dir / "out"), kOld);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in", "out"}));
  }
}

TEST(WriterFailure, FolderAtOutputStays) {
  for (const auto& d : directions()) {
    SCOPED_TRACE(d.name);
    const TempDir dir;
    writeFile(dir / "in", d.source);
    writeFile(dir / "out" / "inside", kOld);
    try {
      d.convert(dir / "in", dir / "out", nullptr, {});
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e, ConversionError::writeFailed((dir / "out").string()));
    }
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"inside"});
    EXPECT_EQ(readFile(dir / "out" / "inside"), kOld);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"in", "out"}));
  }
}

// The failures come from the system, so each runs in a child process: a size
// limit in the middle of the samples (as a full disk would), and a folder the
// converter may not write into.
TEST(WriterFailure, SystemFailuresLeaveOutputAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "a file-size limit, a folder without write permission and a child process are POSIX";
#else
  struct Case {
    const char* name;
    bool (*setUp)();        // in the child; false when it cannot be done
    bool expectWriteFailed;  // else the system's EFBIG
  };
  const std::vector<Case> cases = {
      {"file size limit",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{1 << 20, 1 << 20};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       false},
      {"folder not writable", [] { return ::getuid() != 0 || ::setuid(65534) == 0; }, true},
  };
  for (const auto& c : cases) {
    for (const auto& d : directions()) {
      SCOPED_TRACE(std::string(c.name) + ", " + d.name);
      const TempDir dir;
      const fs::path folder = dir / "folder";
      writeFile(folder / "in", d.source);
      writeFile(folder / "out", kOld);
      if (c.expectWriteFailed) {
        // Readable and searchable by everyone, writable by no one.
        const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        const auto searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(dir.path(), readable | searchable, fs::perm_options::add);
        fs::permissions(folder / "in", readable, fs::perm_options::add);
        fs::permissions(folder, readable | searchable);
      }
      const int status = test::runInChild([&] {
        if (!c.setUp()) return 20;
        try {
          d.convert(folder / "in", folder / "out", nullptr, {});
          return 10;
        } catch (const ConversionError& e) {
          return c.expectWriteFailed && e == ConversionError::writeFailed((folder / "out").string()) ? 0 : 11;
        } catch (const fs::filesystem_error& e) {
          return !c.expectWriteFailed && e.code().value() == EFBIG ? 0 : 12;
        }
      });
      EXPECT_EQ(status, 0);
      EXPECT_EQ(readFile(folder / "out"), kOld);
      EXPECT_EQ(entries(folder), (std::vector<std::string>{"in", "out"}));
    }
  }
#endif
}

}  // namespace
}  // namespace korvalt
