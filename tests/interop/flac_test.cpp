// FLAC as the chosen output format, judged by the reference flac and metaflac
// tools and libsndfile: Korvalt's FLAC files decode with their WAV or AIFF
// chunks restored, the flac tool's files convert with their loops, and the
// foreign blocks are those the flac tool keeps for the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/interop/interop_test.h"
#include "tests/interop/meta_view.h"

namespace korvalt::interop {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::readFile;

#define REQUIRE_FLAC_TOOLS()                                                                          \
  do {                                                                                                \
    if (!findProgram("flac") || !findProgram("metaflac")) GTEST_SKIP() << "flac or metaflac missing"; \
  } while (0)

struct FlacBlock {
  int type = 0;
  Bytes data;
  bool operator==(const FlacBlock&) const = default;
};

// The metadata blocks of a FLAC file, read without the engine.
std::vector<FlacBlock> flacBlocks(const Bytes& file) {
  std::vector<FlacBlock> blocks;
  std::size_t at = 4;
  for (bool last = false; !last && at + 4 <= file.size();) {
    last = (file[at] & 0x80) != 0;
    const std::size_t length = (std::size_t{file[at + 1]} << 16) | (std::size_t{file[at + 2]} << 8) | file[at + 3];
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(at + 4);
    blocks.push_back({file[at] & 0x7F, Bytes(begin, begin + static_cast<std::ptrdiff_t>(length))});
    at += 4 + length;
  }
  return blocks;
}

std::vector<FlacBlock> applicationBlocks(const fs::path& flac) {
  std::vector<FlacBlock> found;
  for (auto& block : flacBlocks(readFile(flac))) {
    if (block.type == 2) found.push_back(std::move(block));
  }
  return found;
}

RunResult run(const std::vector<std::string>& argv) {
  RunResult result = runProgram(argv);
  EXPECT_TRUE(result.exitedWith(0)) << argv[0] << ": " << result.describe();
  return result;
}

// Converts path with korvalt-convert and these options; the output's path.
fs::path convertedPath(const fs::path& path, const std::vector<std::string>& options) {
  std::vector<std::string> arguments = options;
  arguments.push_back(path.string());
  const RunResult result = runConverter(arguments);
  EXPECT_TRUE(result.exitedWith(0)) << result.describe();
  const auto report = parseReport(result.out);
  if (report.size() != 1 || !report[0].converted) {
    ADD_FAILURE() << result.out;
    return {};
  }
  return path.parent_path() / report[0].output;
}

// The metadata sources whose metadata the sound model carries into a file
// of the same format unchanged.
bool keepsItsMetadata(const MetadataSource& m) { return m.lossless; }

// The blocks after the file header and the format chunk: the flac tool
// writes its own format chunk (the extensible form above 16 bits, and so
// another header size), the other chunks as they were.
std::vector<FlacBlock> chunkBlocks(std::vector<FlacBlock> blocks) {
  blocks.erase(blocks.begin(), blocks.begin() + std::min<std::ptrdiff_t>(2, std::ssize(blocks)));
  return blocks;
}

class FlacMetadata : public ::testing::TestWithParam<MetadataSource> {};

TEST_P(FlacMetadata, ComesBackFromKorvaltAndFromTheFlacTool) {
  REQUIRE_FLAC_TOOLS();
  const MetadataSource& m = GetParam();
  REQUIRE_SOURCE(m.name);
  test::TempDir dir;
  const fs::path copy = dir.path() / m.name;
  fs::copy_file(sourcesFolder() / m.name, copy);
  const fs::path flac = convertedPath(copy, {"-q", "--to", "flac"});
  ASSERT_EQ(flac.extension(), ".flac");
  EXPECT_EQ(test::hiddenEntries(dir.path()), std::vector<std::string>{});
  const PeerAudio source = readWithSndfile(copy);
  ASSERT_TRUE(source.opened) << source.complaint;
  run({"flac", "-s", "-t", flac.string()});  // the MD5 signature matches

  // Back with Korvalt: the source's format, its samples, its metadata.
  const fs::path back = convertedPath(flac, {"-q", "--to", "flac"});
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.extension(), m.wav ? ".wav" : ".aif");
  const PeerAudio backAudio = readWithSndfile(back);
  ASSERT_TRUE(backAudio.opened) << backAudio.complaint;
  EXPECT_EQ(backAudio.sampleRate, m.expectedRate != 0 ? m.expectedRate : m.rate);
  EXPECT_TRUE(sameSamples(source.samples, backAudio.samples));
  const MetaReading backView = readMetaView(back);
  ASSERT_EQ(backView.error, "");
  if (keepsItsMetadata(m)) {
    EXPECT_EQ(backView.view, readMetaView(copy).view) << describe(backView.view);
  }

  // Back with the flac tool: the same file, so libsndfile reads the same loops.
  const fs::path restored = dir.path() / (m.wav ? "tool.wav" : "tool.aiff");
  run({"flac", "-s", "-d", "--keep-foreign-metadata", flac.string(), "-o", restored.string()});
  const PeerAudio restoredAudio = readWithSndfile(restored);
  ASSERT_TRUE(restoredAudio.opened) << restoredAudio.complaint;
  EXPECT_TRUE(sameSamples(source.samples, restoredAudio.samples));
  const MetaReading restoredView = readMetaView(restored);
  ASSERT_EQ(restoredView.error, "");
  EXPECT_EQ(restoredView.view, backView.view) << describe(restoredView.view);

  // The flac tool keeps that file's chunks in the very blocks Korvalt wrote.
  const fs::path again = dir.path() / "again.flac";
  run({"flac", "-s", "--keep-foreign-metadata", restored.string(), "-o", again.string()});
  if (m.bits <= 16 && m.channels <= 2) {
    EXPECT_EQ(applicationBlocks(again), applicationBlocks(flac));
  } else {
    EXPECT_EQ(chunkBlocks(applicationBlocks(again)), chunkBlocks(applicationBlocks(flac)));
  }
}

std::string caseName(const ::testing::TestParamInfo<MetadataSource>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sources, FlacMetadata, ::testing::ValuesIn(metadataSources()), caseName);

// A looped WAV encoded by the flac tool converts to a WAV with those loops.
TEST(FlacTool, FilesWithForeignMetadataConvertWithTheirLoops) {
  REQUIRE_FLAC_TOOLS();
  const char* name = "builder_three_loops.wav";
  REQUIRE_SOURCE(name);
  test::TempDir dir;
  const fs::path wav = dir.path() / "loops.wav";
  fs::copy_file(sourcesFolder() / name, wav);
  const fs::path flac = dir.path() / "sub" / "loops.flac";
  fs::create_directories(flac.parent_path());
  run({"flac", "-s", "--keep-foreign-metadata", wav.string(), "-o", flac.string()});
  const fs::path back = convertedPath(flac, {"-q", "--to", "wav"});
  ASSERT_FALSE(back.empty());
  const MetaReading expected = readMetaView(wav);
  const MetaReading converted = readMetaView(back);
  ASSERT_EQ(converted.error, "");
  EXPECT_EQ(converted.view.loops, expected.view.loops) << describe(converted.view);
  EXPECT_TRUE(sameSamples(readWithSndfile(wav).samples, readWithSndfile(back).samples));
}

// A FLAC file without foreign blocks converts to WAV; its loop tags become a loop.
TEST(FlacTool, LoopTagsBecomeALoop) {
  REQUIRE_FLAC_TOOLS();
  const char* name = "builder_three_loops.wav";
  REQUIRE_SOURCE(name);
  test::TempDir dir;
  const fs::path flac = dir.path() / "tagged.flac";
  run({"flac", "-s", "-T", "LOOPSTART=100", "-T", "LOOPLENGTH=300", (sourcesFolder() / name).string(), "-o",
       flac.string()});
  const fs::path back = convertedPath(flac, {"-q", "--to", "flac"});
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.extension(), ".wav");
  const MetaReading converted = readMetaView(back);
  ASSERT_EQ(converted.error, "");
  EXPECT_EQ(converted.view.loops, (std::vector<ViewLoop>{{LoopMode::forward, 100, 400}}));
}

// Damaged FLAC files fail with their reason and leave nothing behind.
TEST(FlacTool, DamagedFilesFailAndLeaveNothing) {
  REQUIRE_FLAC_TOOLS();
  const char* name = "builder_three_loops.wav";
  REQUIRE_SOURCE(name);
  test::TempDir dir;
  const fs::path good = dir.path() / "good.flac";
  run({"flac", "-s", "--keep-foreign-metadata", (sourcesFolder() / name).string(), "-o", good.string()});
  const Bytes bytes = readFile(good);
  Bytes badMd5 = bytes;
  badMd5[8 + 18] ^= 0x01;  // the first byte of STREAMINFO's signature
  Bytes cut = bytes;
  cut.resize(cut.size() - 100);
  Bytes flipped = bytes;
  flipped[flipped.size() - 200] ^= 0x10;
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"md5.flac", badMd5, "MD5"},
      {"cut.flac", cut, "audio frame"},
      {"flipped.flac", flipped, "audio frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir folder;
    test::writeFile(folder.path() / c.name, c.file);
    const RunResult result = runConverter({"-q", "--to", "wav", (folder.path() / c.name).string()});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    EXPECT_NE(result.out.find("The FLAC file is damaged"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.reason), std::string::npos) << result.out;
    EXPECT_EQ(test::entriesBelow(folder.path()), (std::vector<std::string>{c.name}));
  }
}

}  // namespace
}  // namespace korvalt::interop
