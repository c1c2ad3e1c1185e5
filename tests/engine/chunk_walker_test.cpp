/*
 * Checks walkChunks against chunk lists written by hand and against plainWalk, which reads one
 * header after another. walkChunks may hand over several empty chunks as one Chunk with a count,
 * so the helpers bring both sides to the same form: walk expands the counts, while walkRuns and
 * plainWalk merge neighbours through add. The comparison therefore does not depend on where a run
 * was split. The last test does the same on sparse files read through a mapping.
 */
#include "engine/chunk_walker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/mapped_file.h"
#include "tests/support/sparse_file.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the callback was told of one chunk. declaredSize is the size field as written, usableSize
// the bytes really there: a field of 256 with three bytes left gives 256 and 3.
struct Seen {
  std::string id;
  std::uint64_t dataOffset;
  std::uint64_t declaredSize;
  std::uint64_t usableSize;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> walk(const Bytes& file, ByteOrder order) {
  std::vector<Seen> seen;
  walkChunks(ByteView(file), 4, order, [&](const Chunk& chunk) {
    // A count above 1 stands for bare headers in a row, so their data offsets lie 8 bytes apart: a
    // count of 3 from offset 12 gives 12, 20 and 28.
    for (std::uint64_t i = 0; i < chunk.count; ++i) {
      seen.push_back({chunk.id, chunk.dataOffset + 8 * i, chunk.declaredSize, chunk.data.size()});
    }
  });
  return seen;
}

// Chunks in a row that differ only in their place, as the first and a count.
struct Run {
  Seen first;
  std::uint64_t count;
  bool operator==(const Run&) const = default;
};

// Extends the last run if the chunk continues it, else starts a new one. Both walks must go
// through here, or equal chunks could compare as different runs.
void add(std::vector<Run>& runs, const Seen& chunk, std::uint64_t count) {
  if (!runs.empty()) {
    Run& last = runs.back();
    // The offset must be the one right after the run: three empty chunks from offset 12 are
    // continued only by one at 12 + 3 * 8 = 36. The pad byte is not counted, so chunks of odd size
    // stay separate, in both walks alike.
    if (last.first.id == chunk.id && last.first.declaredSize == chunk.declaredSize &&
        last.first.usableSize == chunk.usableSize &&
        last.first.dataOffset + last.count * (8 + chunk.declaredSize) == chunk.dataOffset) {
      // Adds the given count, not 1, since the chunk may itself stand for a run.
      last.count += count;
      return;
    }
  }
  runs.push_back({chunk, count});
}

std::vector<Run> walkRuns(ByteView file, ByteOrder order) {
  std::vector<Run> runs;
  walkChunks(file, 4, order, [&](const Chunk& chunk) {
    add(runs, {chunk.id, chunk.dataOffset, chunk.declaredSize, chunk.data.size()}, chunk.count);
  });
  return runs;
}

// The walk one header at a time, as the formats define it.
std::vector<Run> plainWalk(const Bytes& file, ByteOrder order) {
  std::vector<Run> runs;
  const ByteView view(file);
  // Starts behind the four skipped bytes and goes on only while a whole header of 8 bytes fits.
  // That also keeps file.size() - d below from going under zero.
  for (std::uint64_t p = 4; p + 8 <= file.size();) {
    const std::uint64_t size = view.u32(p + 4, order);
    const std::uint64_t d = p + 8;
    add(runs, {std::string(reinterpret_cast<const char*>(file.data() + p), 4), d, size,
               std::min<std::uint64_t>(size, file.size() - d)}, 1);
    // Data of odd size is followed by a pad byte: data at 12 with size 3 puts the next header at
    // 16. The sum is taken in 64 bits, so a size near 4 GiB ends the loop and does not wrap back
    // into the file.
    p = d + size + (size & 1);
  }
  return runs;
}

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Every file starts with four bytes the walk skips.
TEST(WalkChunks, SizesInTheFilesByteOrderPadBytesAndTheEndOfTheBytes) {
  // In the first case "efgh" has its data at 22: 12, plus 1 data byte, 1 pad byte and a header of
  // 8. In the case near 4 GiB, 12 + 0xFFFFFFFF + 1 would come back to 12 in 32 bits, so the walk
  // must add in a wider type.
  const struct {
    const char* name;
    ByteOrder order;
    Bytes file;
    std::vector<Seen> expected;
  } cases[] = {
      {"odd chunk, then its pad, then the next",
       ByteOrder::littleEndian,
       {'x', 'x', 'x', 'x', 'a', 'b', 'c', 'd', 1, 0, 0, 0, 7, 0, 'e', 'f', 'g', 'h', 0, 0, 0, 0},
       {{"abcd", 12, 1, 1}, {"efgh", 22, 0, 0}}},
      {"the same big-endian",
       ByteOrder::bigEndian,
       {'x', 'x', 'x', 'x', 'a', 'b', 'c', 'd', 0, 0, 0, 1, 7, 0, 'e', 'f', 'g', 'h', 0, 0, 0, 0},
       {{"abcd", 12, 1, 1}, {"efgh", 22, 0, 0}}},
      {"a size past the end is cut to the bytes there",
       ByteOrder::bigEndian,
       {'x', 'x', 'x', 'x', 'a', 'b', 'c', 'd', 0, 0, 1, 0, 1, 2, 3},
       {{"abcd", 12, 256, 3}}},
      {"a size near 4 GiB ends the walk",
       ByteOrder::littleEndian,
       {'x', 'x', 'x', 'x', 'a', 'b', 'c', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 'e', 'f', 'g', 'h', 0, 0, 0, 0},
       {{"abcd", 12, 0xFFFFFFFF, 10}}},
      {"a header cut short is no chunk",
       ByteOrder::littleEndian,
       {'x', 'x', 'x', 'x', 'a', 'b', 'c', 'd', 0, 0, 0, 0, 'e', 'f', 'g', 'h', 0, 0, 0},
       {{"abcd", 12, 0, 0}}},
      {"an id with a byte of 0x80 or above",
       ByteOrder::littleEndian,
       {'x', 'x', 'x', 'x', 'a', 0x80, 'c', 'd', 0, 0, 0, 0},
       {{"????", 12, 0, 0}}},
      {"no chunks", ByteOrder::littleEndian, {'x', 'x', 'x', 'x'}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.file, c.order), c.expected) << c.name;
}

// Zeros are found fast, but must give exactly the chunks of the walk one
// header at a time.
TEST(WalkChunks, RunsOfZerosGiveTheChunksOfThePlainWalk) {
  // Twelve bytes with the pad. Read as big-endian, the size is 0x03000000, far past the end of
  // these files, so that walk ends here with a cut chunk.
  const Bytes chunk = {'a', 'b', 'c', 'd', 3, 0, 0, 0, 1, 2, 3, 0};
  const Bytes odd = {'o', 'd', 'd', '!', 1, 0, 0, 0, 9};  // no pad byte: the next header starts at an odd offset
  // With 61 zeros before the chunk, seven empty headers take 56 bytes and the eighth is made of
  // five zeros and "abc". The walk must take those letters as part of the size field and not look
  // for the id behind the zeros.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"zeros to the end, a multiple of 8", joined({zeros(4), chunk, zeros(800)})},
      {"zeros to the end with a cut header", joined({zeros(4), chunk, zeros(805)})},
      {"zeros, then a chunk at a multiple of 8", joined({zeros(4), zeros(64), chunk, zeros(16)})},
      {"zeros, then a chunk off the 8-byte steps", joined({zeros(4), zeros(61), chunk, zeros(7)})},
      {"a zero run from an odd offset", joined({zeros(4), odd, zeros(203), chunk})},
      {"a non-zero byte inside the run", joined({zeros(4), zeros(4100), Bytes{0x01}, zeros(9000)})},
      {"a non-zero byte in a size field", joined({zeros(4), zeros(4), Bytes{0, 0, 0, 0, 5, 0, 0, 0}, zeros(40)})},
      {"a zero id with a size is a chunk", joined({zeros(4), Bytes{0, 0, 0, 0, 2, 0, 0, 0, 7, 7}, zeros(24)})},
      {"runs longer than a page and a stretch", joined({zeros(4), zeros((1 << 20) + 4096), chunk, zeros(5003)})},
      {"only zeros", zeros(100)},
  };
  for (const auto& c : cases) {
    for (ByteOrder order : {ByteOrder::littleEndian, ByteOrder::bigEndian}) {
      EXPECT_EQ(walkRuns(ByteView(c.file), order), plainWalk(c.file, order)) << c.name;
    }
  }
}

TEST(WalkChunks, ARunOfZerosComesAsOneRun) {
  const Bytes file = joined({zeros(4), zeros(8000), Bytes{'a', 'b', 'c', 'd', 0, 0, 0, 0}});
  std::vector<std::uint64_t> counts;
  // Takes the counts as they arrive, without add, which would hide a run delivered in pieces.
  walkChunks(ByteView(file), 4, ByteOrder::littleEndian, [&](const Chunk& chunk) { counts.push_back(chunk.count); });
  // 8000 zeros are 1000 headers of 8 bytes. The last chunk is empty too, but its id differs, so it
  // comes on its own.
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{1000, 1}));
}

// Holes of a mapped file are skipped without being read; the data after a
// hole, and zeros written as data, are walked the same.
TEST(WalkChunks, HolesOfAMappedFileGiveTheChunksOfThePlainWalk) {
  test::TempDir dir;
  const Bytes chunk = {'a', 'b', 'c', 'd', 3, 0, 0, 0, 1, 2, 3, 0};
  // Each piece is an offset and the bytes written there. Headers fall on 4 + 8 * n, so one falls
  // on (1 << 20) + 4: a chunk at + 6 starts two bytes into that header, and one at + 3 starts in
  // the last byte of the header before.
  const struct {
    const char* name;
    std::uint64_t size;
    std::vector<test::Piece> pieces;
  } cases[] = {
      {"a hole to the end", 2 << 20, {{0, joined({zeros(4), chunk})}}},
      {"a chunk after a hole, off the 8-byte steps", 2 << 20, {{0, zeros(4)}, {(1 << 20) + 6, chunk}}},
      {"zeros written as data inside a hole", 2 << 20, {{0, zeros(4)}, {300000, zeros(70000)}, {(1 << 20) + 3, chunk}}},
  };
  for (const auto& c : cases) {
    const auto path = dir / "sparse";
    test::writeSparseFile(path, c.size, c.pieces);
    std::ifstream in(path, std::ios::binary);
    // Reading through a stream gives the holes as zeros, so plainWalk sees the full contents
    // without knowing of holes.
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Lives for one case only, so the mapping is gone before the next case writes the same path
    // again.
    const MappedFile mapped(path);
    for (ByteOrder order : {ByteOrder::littleEndian, ByteOrder::bigEndian}) {
      EXPECT_EQ(walkRuns(mapped.view(), order), plainWalk(bytes, order)) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvalt
