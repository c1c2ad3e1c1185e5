/*
 * Checks the exact bytes a ByteWriter holds after writing integers, chunks and counted strings.
 * Each table case gets a fresh writer, because a writer appends to the bytes it already has. The
 * chunk test ends with ids of the wrong length, which must throw and leave the writer empty.
 */
#include "engine/byte_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace korvalt {
namespace {

TEST(ByteWriter, IntegersInEitherByteOrder) {
  const struct {
    ByteOrder order;
    Bytes expected;
  } cases[] = {
      {ByteOrder::littleEndian, {0xAB, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1}},
      {ByteOrder::bigEndian, {0xAB, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    ByteWriter writer(c.order);
    // The calls chain on one writer and give 1 + 2 + 4 + 8 = 15 bytes. The bytes within each
    // integer differ, so a swapped or lost one shows.
    writer.u8(0xAB).u16(0x1234).u32(0x12345678).u64(0x0102030405060708);
    EXPECT_EQ(writer.bytes(), c.expected);
    EXPECT_EQ(writer.size(), c.expected.size());
  }
}

TEST(ByteWriter, ChunksArePaddedToEvenLengthOutsideTheirSize) {
  const struct {
    const char* name;
    ByteOrder order;
    Bytes data;
    Bytes expected;
  } cases[] = {
      {"odd, little-endian", ByteOrder::littleEndian, {9, 8, 7}, {'i', 'n', 's', 't', 3, 0, 0, 0, 9, 8, 7, 0}},
      {"odd, big-endian", ByteOrder::bigEndian, {9, 8, 7}, {'i', 'n', 's', 't', 0, 0, 0, 3, 9, 8, 7, 0}},
      {"even", ByteOrder::bigEndian, {9, 8}, {'i', 'n', 's', 't', 0, 0, 0, 2, 9, 8}},
      {"empty", ByteOrder::littleEndian, {}, {'i', 'n', 's', 't', 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ByteWriter writer(c.order);
    // For {9, 8, 7} the size field says 3, yet 12 bytes come out: id 4, size 4, data 3, pad 1.
    writer.chunk("inst", c.data);
    EXPECT_EQ(writer.bytes(), c.expected) << c.name;
  }
  ByteWriter writer(ByteOrder::littleEndian);
  EXPECT_THROW(writer.chunk("abc", Bytes{}), std::invalid_argument);
  EXPECT_THROW(writer.chunk("abcde", Bytes{}), std::invalid_argument);
  EXPECT_TRUE(writer.bytes().empty());
}

TEST(ByteWriter, CountedStringsTakeAnEvenLengthAndAtMost255Bytes) {
  // The size is the count byte plus the text, rounded up to even: "ab" takes 1 + 2 = 3, so 4.
  const struct {
    std::string text;
    std::size_t size;
  } cases[] = {{"", 2}, {"a", 2}, {"ab", 4}, {std::string(254, 'x'), 256}, {std::string(255, 'x'), 256},
               {std::string(300, 'x'), 256}};
  for (const auto& c : cases) {
    ByteWriter writer(ByteOrder::bigEndian);
    writer.countedString(c.text);
    const Bytes& bytes = writer.bytes();
    // This must stop the test on a mismatch, as the lines below index into the bytes.
    ASSERT_EQ(bytes.size(), c.size) << c.text.size();
    const std::size_t count = std::min<std::size_t>(c.text.size(), 255);
    EXPECT_EQ(bytes[0], count);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(count)),
              c.text.substr(0, count));
    if (count % 2 == 0) {
      EXPECT_EQ(bytes.back(), 0);
    }
  }
}

}  // namespace
}  // namespace korvalt
