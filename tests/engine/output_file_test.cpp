#include "engine/output_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "tests/support/child_process.h"
#endif
#include "engine/conversion_error.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::hiddenEntries;
using test::readFile;
using test::TempDir;
using test::writeFile;
using Bytes = std::vector<std::uint8_t>;

const Bytes kHeader = {'H', 'E', 'A', 'D'};
const Bytes kBody = {1, 2, 3, 4, 5};
const Bytes kOld = {'o', 'l', 'd'};

#ifndef _WIN32
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};
#endif

TEST(OutputFile, CommitPlacesTheCompleteFile) {
  struct Case {
    const char* name;
    std::string output;  // relative to the test folder
    void (*prepare)(const TempDir&);
  };
  const std::vector<Case> cases = {
      {"new file", "out.bin", [](const TempDir&) {}},
      {"replaces a file", "out.bin", [](const TempDir& dir) { writeFile(dir / "out.bin", kOld); }},
#ifndef _WIN32
      {"replaces a link, not its target", "out.bin",
       [](const TempDir& dir) {
         writeFile(dir / "target.bin", kOld);
         fs::create_symlink(dir / "target.bin", dir / "out.bin");
       }},
#endif
      {"creates missing folders", "a/b/c/out.bin", [](const TempDir&) {}},
      {"name at the length limit", std::string(251, 'n') + ".bin", [](const TempDir&) {}},
  };
#ifdef _WIN32
  // Windows has no unnamed files: the output is always written hidden.
  for (const bool unnamed : {false}) {
#else
  const UmaskScope umask(027);
  for (const bool unnamed : {true, false}) {
#endif
  detail::allowUnnamedOutputFiles(unnamed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(unnamed ? "unnamed" : "hidden file");
    const TempDir dir;
    c.prepare(dir);
    const fs::path output = dir / c.output;
    const bool existed = fs::exists(fs::symlink_status(output));
    {
      OutputFile out(output, kHeader);
      out.append(kBody);
      // Until the commit the old entry stands as it was.
      EXPECT_EQ(fs::exists(fs::symlink_status(output)), existed);
      if (existed) {
        EXPECT_EQ(readFile(output), kOld);
      }
      // An unnamed file is not in the folder at all.
      EXPECT_EQ(out.unnamed(), unnamed);
      EXPECT_EQ(hiddenEntries(output.parent_path()).size(), unnamed ? 0u : 1u);
      EXPECT_EQ(out.commit(), output);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
    EXPECT_EQ(readFile(output), Bytes({'H', 'E', 'A', 'D', 1, 2, 3, 4, 5}));
#ifndef _WIN32
    EXPECT_EQ(fs::status(output).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_TRUE(hiddenEntries(output.parent_path()).empty());
    if (fs::exists(dir / "target.bin")) {
      EXPECT_EQ(readFile(dir / "target.bin"), kOld);
    }
  }
  }
  detail::allowUnnamedOutputFiles(true);
}

TEST(OutputFile, AbandonedFileLeavesOutputAsItWas) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing output" : "no output");
    const TempDir dir;
    const fs::path output = dir / "out.bin";
    if (existing) writeFile(output, kOld);
    {
      OutputFile out(output, kHeader);
      out.append(kBody);
    }
    EXPECT_EQ(fs::exists(output), existing);
    if (existing) {
      EXPECT_EQ(readFile(output), kOld);
    }
    EXPECT_TRUE(hiddenEntries(dir.path()).empty());
  }
}

TEST(OutputFile, FolderAtOutputIsRefusedAndStays) {
  const TempDir dir;
  const fs::path output = dir / "out.aif";
  writeFile(output / "inside.txt", kOld);
  try {
    OutputFile out(output, kHeader);
    FAIL() << "no error";
  } catch (const ConversionError& e) {
    EXPECT_EQ(e, ConversionError::writeFailed(output.string()));
  }
  EXPECT_TRUE(fs::is_directory(output));
  EXPECT_EQ(readFile(output / "inside.txt"), kOld);
  EXPECT_TRUE(hiddenEntries(dir.path()).empty());
}

TEST(OutputFile, FolderThatCannotBeMadeGivesTheSystemError) {
  const TempDir dir;
  writeFile(dir / "file", kOld);
  EXPECT_THROW(OutputFile(dir / "file" / "sub" / "out.bin", kHeader), fs::filesystem_error);
  EXPECT_EQ(readFile(dir / "file"), kOld);
}

// A folder the writer may not write into: the file cannot be created.
TEST(OutputFile, FileThatCannotBeCreatedIsWriteFailed) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder's write permission and a user to drop to are POSIX";
#else
  const TempDir dir;
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  writeFile(locked / "out.bin", kOld);
  // Searchable by everyone, writable by no one.
  const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(dir.path(), readable | searchable, fs::perm_options::add);
  fs::permissions(locked, readable | searchable);
  const int status = test::runInChild([&] {
    // Root writes anywhere: drop to an ordinary user first.
    if (::getuid() == 0 && ::setuid(65534) != 0) return 20;
    try {
      OutputFile out(locked / "out.bin", kHeader);
      return 10;
    } catch (const ConversionError& e) {
      return e == ConversionError::writeFailed((locked / "out.bin").string()) ? 0 : 11;
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(locked / "out.bin"), kOld);
  EXPECT_TRUE(hiddenEntries(locked).empty());
#endif
}

// A full disk or a size limit in the middle of the data: the system's error,
// and nothing of the attempt remains.
TEST(OutputFile, FailedAppendLeavesOutputAsItWas) {
#ifdef _WIN32
  GTEST_SKIP() << "a file-size limit (RLIMIT_FSIZE) is POSIX";
#else
  const TempDir dir;
  const fs::path output = dir / "out.bin";
  writeFile(output, kOld);
  const int status = test::runInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{65536, 65536};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
    OutputFile out(output, kHeader);
    try {
      out.append(Bytes(1 << 20, 7));
      return 10;
    } catch (const fs::filesystem_error& e) {
      return e.code().value() == EFBIG ? 0 : 11;
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(output), kOld);
  EXPECT_TRUE(hiddenEntries(dir.path()).empty());
#endif
}

}  // namespace
}  // namespace korvalt
