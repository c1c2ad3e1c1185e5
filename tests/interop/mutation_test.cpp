// A few hundred damaged files through korvalt-convert, one run each with a
// time limit: cut short, bytes flipped, sizes and counts made huge. The
// program may refuse a file or convert what is there, but it never crashes
// or hangs, never changes the source, and leaves nothing behind for a file
// it refused; what it does write holds together and opens in libsndfile.

#include <cstdio>
#include <random>

#include "tests/interop/interop_test.h"

namespace korvalt::interop {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;

// One input file held in memory. The extension in its name carries over to every mutant made from
// it.
struct Seed {
  std::string name;
  Bytes bytes;
};

// The intact files that the damage starts from. Between them they hold sampler chunks in both
// formats, an extensible fmt chunk with 24 valid bits in 32, and AIFC with sowt samples, so the
// mutations reach the parsing of each.
std::vector<Seed> seeds() {
  Bytes samples(256);
  // 29 is odd, so the 256 bytes all differ (3, 32, 61 and so on, wrapping at 256).
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 29 + 3);
  const auto wav = ChunkFile::wav()
                       .chunk("fmt ", test::fmtPcm(2, 44100, 16))
                       .chunk("cue ", test::cueData({{1, 5}, {2, 60}}))
                       .chunk("data", samples)
                       .chunk("smpl", test::smplData(60, 0x40000000, {{0, 0, 4, 40, 0, 0}, {1, 1, 10, 50, 0, 2}}))
                       .chunk("inst", test::instData(60, 5, -3, 10, 100, 1, 127))
                       .build();
  const auto wav24 = ChunkFile::wav()
                         .chunk("fmt ", test::fmtExtensible(1, 96000, 32, 24, 4))
                         .chunk("data", samples)
                         .build();
  // 64 stereo frames of 16 bits fill the 256 sample bytes exactly.
  const auto aiff = ChunkFile::aiff()
                        .chunk("COMM", test::commData(2, 64, 16, test::extended80(48000)))
                        .chunk("MARK", test::markData({{1, 4, "start"}, {2, 40, "end"}, {3, 50, "cue"}}))
                        .chunk("INST", test::instChunkData(60, -10, 0, 127, 1, 127, 6, 1, 1, 2, 2, 1, 3))
                        .chunk("SSND", test::ssndData(samples))
                        .build();
  // 85 mono frames of 3 bytes use 255 of the sample bytes, an odd number.
  const auto sowt = ChunkFile::aifc()
                        .chunk("COMM", test::commData(1, 85, 24, test::extended80(44100), "sowt", ""))
                        .chunk("SSND", test::ssndData(Bytes(samples.begin(), samples.begin() + 255), 2))
                        .build();
  return {{"metadata.wav", wav}, {"24in32.wav", wav24}, {"metadata.aif", aiff}, {"sowt.aifc", sowt}};
}

// Overwrites four bytes in the given byte order: 0x7FFFFFFF becomes 7F FF FF FF when big, FF FF FF
// 7F otherwise. Bytes past the end are dropped, so the file never grows.
void put32(Bytes& b, std::uint64_t at, std::uint32_t v, bool big) {
  for (int i = 0; i < 4 && at + static_cast<std::uint64_t>(i) < b.size(); ++i) {
    const int shift = big ? 8 * (3 - i) : 8 * i;
    b[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(v >> shift);
  }
}

// Writes the low 16 bits of v, so 0xFFFFFFFF becomes FF FF. Unlike put32 it writes both bytes or
// none.
void put16(Bytes& b, std::uint64_t at, std::uint32_t v, bool big) {
  if (at + 1 >= b.size()) return;
  b[at] = static_cast<std::uint8_t>(big ? v >> 8 : v);
  b[at + 1] = static_cast<std::uint8_t>(big ? v : v >> 8);
}

// Makes the damaged copies of each seed in four passes: truncation, flipped bytes, size fields,
// then counts and format fields. Each copy starts again from the intact seed, so a mutant carries
// a single kind of damage in a single place, which its name records.
std::vector<Seed> mutants() {
  std::vector<Seed> out;
  // The fixed seed repeats the same number sequence on every run, so a failing mutant can be made
  // again.
  std::mt19937 random(20240229);
  for (const auto& seed : seeds()) {
    const Bytes& b = seed.bytes;
    // FORM files store sizes and counts big-endian. That holds for the sowt seed too, where only
    // the samples are little-endian.
    const bool big = b[0] == 'F';
    const std::string ext = fs::path(seed.name).extension().string();
    auto add = [&](const std::string& what, Bytes bytes) {
      out.push_back({fs::path(seed.name).stem().string() + "-" + what + ext, std::move(bytes)});
    };
    // Cut short: every length in the headers, then every 23rd byte.
    for (std::size_t n = 0; n < b.size(); n += n < 64 ? 3 : 23) add("cut" + std::to_string(n), Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)));
    // Single bytes changed, most of them in the headers.
    for (int i = 0; i < 24; ++i) {
      Bytes m = b;
      // The first 16 flips fall within the first 120 bytes, the last 8 anywhere in the file.
      const std::size_t at = i < 16 ? random() % std::min<std::size_t>(b.size(), 120) : random() % b.size();
      // The mask is between 1 and 255, never 0, so the byte really changes.
      m[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
      // The counter keeps the names apart when two flips draw the same offset.
      add("flip" + std::to_string(at) + "-" + std::to_string(i), m);
    }
    // Huge and odd sizes in the container and every chunk header.
    std::vector<std::uint64_t> sizeFields = {4};
    // A chunk's size is the four bytes just before its data. The 4 already in the list is the
    // container's own size field.
    for (const auto& c : listChunks(b)) sizeFields.push_back(c.dataOffset - 4);
    for (const auto at : sizeFields) {
      // The values cover the unsigned maximum, both sides of the signed 32-bit limit, zero, and
      // one byte more than the whole file.
      for (std::uint32_t v : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0u, static_cast<std::uint32_t>(b.size() + 1)}) {
        Bytes m = b;
        put32(m, at, v, big);
        add("size" + std::to_string(at) + "-" + std::to_string(v), m);
      }
    }
    // Counts and format fields at their limits.
    for (const auto& c : listChunks(b)) {
      // Offsets are not checked against the chunk's length, so in a short chunk one may land in
      // the bytes after it. The writes below stop at the end of the file.
      std::vector<std::pair<std::uint64_t, int>> fields;  // offset in data, width
      if (c.id == "fmt ") fields = {{2, 2}, {4, 4}, {12, 2}, {14, 2}, {18, 2}, {24, 2}};
      if (c.id == "smpl") fields = {{12, 4}, {28, 4}, {44, 4}, {48, 4}};
      if (c.id == "cue ") fields = {{0, 4}, {24, 4}};
      if (c.id == "COMM") fields = {{0, 2}, {2, 4}, {6, 2}, {8, 2}, {18, 4}};
      if (c.id == "MARK") fields = {{0, 2}, {4, 4}, {8, 1}};
      if (c.id == "INST") fields = {{0, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}};
      if (c.id == "SSND") fields = {{0, 4}};
      for (const auto& [offset, width] : fields) {
        // In a two-byte field these are all bits set, the largest signed value and zero; in a
        // one-byte field the first two both become 0xFF.
        for (std::uint32_t v : {0xFFFFFFFFu, 0x7FFFu, 0u}) {
          Bytes m = b;
          const std::uint64_t at = c.dataOffset + offset;
          if (width == 4) put32(m, at, v, big);
          else if (width == 2) put16(m, at, v, big);
          else if (at < m.size()) m[at] = static_cast<std::uint8_t>(v);
          add(c.id.substr(0, 3) + std::to_string(offset) + "-" + std::to_string(v), m);
        }
      }
    }
  }
  return out;
}

// Runs the converter once for each mutant. A hang, a signal or an unexpected exit code ends the
// test at once, while most other mismatches are recorded and the loop goes on.
TEST(Mutations, NoCrashNoHangNothingLeftForARefusedFile) {
  const auto inputs = mutants();
  // Catches a change to the seeds or loops that would leave too few inputs to test.
  ASSERT_GE(inputs.size(), 300u);
  test::TempDir dir;
  int converted = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& input = inputs[i];
    SCOPED_TRACE(input.name);
    // Each input gets a folder of its own, so the snapshot below shows only what this run left
    // there.
    const fs::path folder = dir / std::to_string(i);
    const fs::path source = folder / input.name;
    test::writeFile(source, input.bytes);

    RunOptions options;
    options.timeout = std::chrono::seconds(20);
    const RunResult run = runConverter({source.string()}, options);
    ASSERT_FALSE(run.timedOut) << "hung";
    ASSERT_EQ(run.signal, 0) << run.describe();
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.describe();
    EXPECT_EQ(test::readFile(source), input.bytes) << "the source was changed";
    const auto entries = parseReport(run.out);
    ASSERT_EQ(entries.size(), 1u) << run.describe();
    const auto files = snapshot(folder);
    EXPECT_TRUE(hiddenEntries(folder).empty()) << "a temporary file was left behind";
    if (!entries[0].converted) {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_FALSE(entries[0].message.empty());
      // The one file allowed is the source itself.
      EXPECT_EQ(files.size(), 1u) << "something was written for a refused file: " << entries[0].message;
      continue;
    }
    ++converted;
    EXPECT_EQ(run.exitCode, 0);
    const fs::path output = folder / entries[0].output;
    // This must hold before files.at is called below, which throws for a missing key.
    ASSERT_TRUE(files.count(output)) << entries[0].output;
    EXPECT_EQ(structureProblem(files.at(output)), "");
    const PeerAudio audio = readWithSndfile(output);
    // libsndfile takes at most 1024 channels; damaged counts go far beyond.
    if (audio.complaint.find("channels") == std::string::npos) {
      EXPECT_TRUE(audio.opened) << audio.complaint;
    }
  }
  std::printf("%zu damaged inputs, %d converted\n", inputs.size(), converted);
  // Enough survive for the written files to be judged too.
  EXPECT_GT(converted, 50);
}

}  // namespace
}  // namespace korvalt::interop
