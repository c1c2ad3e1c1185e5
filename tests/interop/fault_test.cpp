// What goes wrong around a conversion: a full disk, files that cannot be read
// or written, a folder in the output's place, a source that changes under
// the converter, files the converter refuses. Each time a clear message for
// that file, the rest of the batch converted, the sources untouched and no
// temporary file left.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tests/interop/interop_test.h"

namespace korvalt::interop {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;

Bytes wavSource(std::uint32_t frames) {
  Bytes samples(static_cast<std::size_t>(frames) * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(2, 44100, 16))
      .chunk("data", samples)
      .chunk("smpl", test::smplData(60, 0, {{0, 0, 10, frames / 2, 0, 0}}))
      .build();
}

Bytes aiffSource(std::uint32_t frames) {
  Bytes samples(static_cast<std::size_t>(frames) * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 13 + i / 241);
  return ChunkFile::aiff()
      .chunk("COMM", test::commData(2, frames, 16, test::extended80(48000)))
      .chunk("MARK", test::markData({{1, 10, "a"}, {2, frames / 2, "b"}}))
      .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2))
      .chunk("SSND", test::ssndData(samples))
      .build();
}

// The sources' bytes now, to compare with after the run.
std::map<fs::path, Bytes> keep(const std::vector<fs::path>& files) {
  std::map<fs::path, Bytes> kept;
  for (const auto& f : files) kept[f] = test::readFile(f);
  return kept;
}

void expectUnchanged(const std::map<fs::path, Bytes>& kept) {
  for (const auto& [path, bytes] : kept) EXPECT_EQ(test::readFile(path), bytes) << path << " was changed";
}

// As root a permission test means nothing; the converter then runs as an
// unprivileged user, in folders opened to it.
struct Identity {
  RunOptions options;
  std::string skip;  // why the test cannot run here
};

Identity permissionIdentity(const fs::path& dir) {
  Identity id;
  if (::geteuid() != 0) return id;
  const auto user = unprivilegedUser();
  if (!user) {
    id.skip = "running as root without an unprivileged user to run the converter as";
    return id;
  }
  id.options.uid = user->uid;
  id.options.gid = user->gid;
  fs::permissions(dir, fs::perms::all);
  // The build tree must be reachable for the program itself.
  if (::access(converterPath().c_str(), X_OK) != 0) id.skip = "the converter is not executable";
  return id;
}

struct FullDiskCase {
  const char* name;
  bool wav;
  bool existingOutput;  // an older output stands where the new one goes (--overwrite)
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, FailsClearlyAndLeavesTheOldOutput) {
  const auto& param = GetParam();
  test::TempDir dir;
  const fs::path source = dir / (param.wav ? "take.wav" : "take.aif");
  const fs::path output = dir / (param.wav ? "take.aif" : "take.wav");
  test::writeFile(source, param.wav ? wavSource(300000) : aiffSource(300000));
  const Bytes old = {'o', 'l', 'd', ' ', 'o', 'u', 't', 'p', 'u', 't'};
  if (param.existingOutput) test::writeFile(output, old);
  const auto kept = keep({source});

  RunOptions limited;
  limited.fileSizeLimit = 256 * 1024;  // the header fits, the samples do not
  std::vector<std::string> args;
  if (param.existingOutput) args.push_back("--overwrite");
  args.push_back(source.string());
  const RunResult run = runConverter(args, limited);
  ASSERT_TRUE(run.exitedWith(1)) << run.describe();
  const auto entries = parseReport(run.out);
  ASSERT_EQ(entries.size(), 1u) << run.out;
  EXPECT_FALSE(entries[0].converted);
  EXPECT_NE(entries[0].message.find(std::strerror(EFBIG)), std::string::npos) << entries[0].message;

  expectUnchanged(kept);
  EXPECT_TRUE(hiddenEntries(dir.path()).empty()) << "a temporary file was left behind";
  if (param.existingOutput) {
    EXPECT_EQ(test::readFile(output), old) << "the older output was touched";
  } else {
    EXPECT_FALSE(fs::exists(output)) << "a partial output was left";
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, param.existingOutput ? 2u : 1u);

  // With room on the disk the same command works: the failure was the disk.
  const RunResult again = runConverter(args);
  ASSERT_TRUE(again.exitedWith(0)) << again.describe();
  EXPECT_TRUE(readWithSndfile(output).opened);
}

INSTANTIATE_TEST_SUITE_P(Conversions, FullDisk,
                         ::testing::Values(FullDiskCase{"WavToAiff", true, false},
                                           FullDiskCase{"WavToAiffOverOldOutput", true, true},
                                           FullDiskCase{"AiffToWav", false, false},
                                           FullDiskCase{"AiffToWavOverOldOutput", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

struct PermissionCase {
  const char* name;
  bool unreadableSource;  // otherwise the source's folder is read-only
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

class Permissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(Permissions, OneFileFailsAndTheBatchGoesOn) {
  const auto& param = GetParam();
  test::TempDir dir;
  const Identity id = permissionIdentity(dir.path());
  if (!id.skip.empty()) GTEST_SKIP() << id.skip;

  const fs::path first = dir / "first.wav";
  const fs::path locked = param.unreadableSource ? dir / "locked.wav" : dir / "readonly" / "locked.wav";
  const fs::path last = dir / "last.aif";
  test::writeFile(first, wavSource(1000));
  test::writeFile(locked, wavSource(1000));
  test::writeFile(last, aiffSource(1000));
  const auto kept = keep({first, locked, last});
  if (param.unreadableSource) {
    fs::permissions(locked, fs::perms::none);
  } else {
    fs::permissions(locked.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  }

  const RunResult run = runConverter({first.string(), locked.string(), last.string()}, id.options);
  fs::permissions(locked.parent_path(), fs::perms::all);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(run.exitedWith(1)) << run.describe();
  const auto entries = parseReport(run.out);
  ASSERT_EQ(entries.size(), 3u) << run.out;
  EXPECT_TRUE(entries[0].converted) << entries[0].message;
  EXPECT_FALSE(entries[1].converted);
  EXPECT_EQ(entries[1].source, "locked.wav");
  if (param.unreadableSource) {
    EXPECT_NE(entries[1].message.find(std::strerror(EACCES)), std::string::npos) << entries[1].message;
  } else {
    // A file that cannot be created is reported with its path and the reason.
    EXPECT_EQ(entries[1].message,
              "Writing failed: " + (locked.parent_path() / "locked.aif").string() + ": " + std::strerror(EACCES));
  }
  EXPECT_TRUE(entries[2].converted) << entries[2].message;

  expectUnchanged(kept);
  EXPECT_FALSE(fs::exists(locked.parent_path() / "locked.aif"));
  EXPECT_TRUE(hiddenEntries(dir.path()).empty()) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Files, Permissions,
                         ::testing::Values(PermissionCase{"UnreadableSource", true},
                                           PermissionCase{"ReadOnlyOutputFolder", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A folder where the output would go is never replaced; without --overwrite
// it counts as taken and the output gets the next free name.
TEST(FolderAtOutputPath, IsNeverReplaced) {
  for (bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "--overwrite" : "no --overwrite");
    test::TempDir dir;
    const fs::path source = dir / "take.wav";
    test::writeFile(source, wavSource(1000));
    test::writeFile(dir / "take.aif" / "inside.txt", std::string("kept"));
    const auto kept = keep({source, dir / "take.aif" / "inside.txt"});

    std::vector<std::string> args;
    if (overwrite) args.push_back("--overwrite");
    args.push_back(source.string());
    const RunResult run = runConverter(args);
    const auto entries = parseReport(run.out);
    ASSERT_EQ(entries.size(), 1u) << run.describe();
    if (overwrite) {
      EXPECT_TRUE(run.exitedWith(1)) << run.describe();
      EXPECT_FALSE(entries[0].converted);
      EXPECT_FALSE(entries[0].message.empty());
    } else {
      EXPECT_TRUE(run.exitedWith(0)) << run.describe();
      EXPECT_EQ(entries[0].output, "take (1).aif");
    }
    EXPECT_TRUE(fs::is_directory(dir / "take.aif"));
    expectUnchanged(kept);
    EXPECT_TRUE(hiddenEntries(dir.path()).empty()) << "a temporary file was left behind";
  }
}

// The batch is listed first and converted after: a file removed or cut
// short in between gets its own message. The report lines of the files
// before them fill the converter's standard output: once half of it is
// full the listing is over, and the other half holds far fewer lines than
// there are files before the changed ones, so those are not yet touched
// (one file at a time).
TEST(SourceChangedBeforeReading, RemovedAndTruncatedFilesFailAlone) {
  test::TempDir dir;
  // Long names give long report lines: a few of them fill the pipe.
  const fs::path filler = dir / (std::string(200, 'f') + ".wav");
  const fs::path removed = dir / "removed.wav";
  const fs::path truncated = dir / "truncated.aif";
  const fs::path last = dir / "last.wav";
  test::writeFile(filler, wavSource(100));
  test::writeFile(removed, wavSource(1000));
  test::writeFile(truncated, aiffSource(1000));
  test::writeFile(last, wavSource(1000));
  const auto kept = keep({filler, last});

  constexpr std::size_t kFillers = 24;
  // One file at a time, so that nothing after the report is read before.
  std::vector<std::string> arguments{"--jobs", "1"};
  arguments.insert(arguments.end(), kFillers, filler.string());
  for (const auto& path : {removed, truncated, last}) arguments.push_back(path.string());
  bool changed = false;
  RunOptions options;
  options.whenOutputHalfFull = [&] {
    fs::remove(removed);
    fs::resize_file(truncated, 30);  // the COMM chunk is cut
    changed = true;
  };
  const RunResult run = runConverter(arguments, options);
  ASSERT_TRUE(changed);

  ASSERT_TRUE(run.exitedWith(1)) << run.describe();
  const auto entries = parseReport(run.out);
  ASSERT_EQ(entries.size(), kFillers + 3) << run.out;
  for (std::size_t i = 0; i < kFillers; ++i) EXPECT_TRUE(entries[i].converted) << entries[i].message;
  EXPECT_EQ(entries[kFillers].source, "removed.wav");
  EXPECT_NE(entries[kFillers].message.find(std::strerror(ENOENT)), std::string::npos) << entries[kFillers].message;
  EXPECT_EQ(entries[kFillers + 1].message, "The COMM chunk is missing or damaged.");
  EXPECT_TRUE(entries[kFillers + 2].converted) << entries[kFillers + 2].message;
  expectUnchanged(kept);
  EXPECT_FALSE(fs::exists(dir / "truncated.wav"));
  EXPECT_FALSE(fs::exists(dir / "removed.aif"));
  EXPECT_TRUE(hiddenEntries(dir.path()).empty()) << "a temporary file was left behind";
}

class Refused : public ::testing::TestWithParam<RefusedSource> {};

TEST_P(Refused, PeerFilesTheConverterCannotTakeGiveAClearMessage) {
  const RefusedSource& r = GetParam();
  REQUIRE_SOURCE(r.name);
  test::TempDir dir;
  const fs::path source = dir / r.name;
  fs::copy_file(sourcesFolder() / r.name, source);
  const auto kept = keep({source});
  const RunResult run = runConverter({source.string()});
  ASSERT_TRUE(run.exitedWith(1)) << run.describe();
  const auto entries = parseReport(run.out);
  ASSERT_EQ(entries.size(), 1u) << run.out;
  EXPECT_EQ(entries[0].message, r.message);
  expectUnchanged(kept);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "something was written for a refused file";
}

INSTANTIATE_TEST_SUITE_P(Sources, Refused, ::testing::ValuesIn(refusedSources()),
                         [](const auto& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace korvalt::interop
