#include "chunk_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalt {
namespace {

using Bytes = std::vector<std::uint8_t>;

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
    seen.push_back({chunk.id, chunk.dataOffset, chunk.declaredSize, chunk.data.size()});
  });
  return seen;
}

// Every file starts with four bytes the walk skips.
TEST(WalkChunks, SizesInTheFilesByteOrderPadBytesAndTheEndOfTheBytes) {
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

}  // namespace
}  // namespace korvalt
