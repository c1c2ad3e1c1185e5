/*
 * Checks how samples narrower than their container are judged: how many low bytes a conversion
 * would drop, and, where those bytes hold bits, whether the value really sits in the low bytes or
 * fills the whole container. The second question only makes sense when the first gives more than
 * zero, and the last test holds the code to that.
 */
#include "engine/sample_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace korvalt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The significant bits are rounded up to whole bytes and the rest is dropped: 20 bits need 3
// bytes, so a 4-byte container drops 1, while 12 bits in 2 bytes drop none.
TEST(SampleLayout, DroppedBytesAreThoseBelowTheSignificantBits) {
  const struct {
    int container;
    std::int64_t bits;
    int dropped;
  } cases[] = {{4, 24, 1}, {4, 20, 1}, {4, 17, 1}, {4, 16, 2}, {4, 8, 3}, {4, 32, 0},
               {3, 16, 1}, {3, 20, 0}, {2, 12, 0}, {2, 8, 1},  {1, 8, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(droppedBytesOf(c.container, c.bits), c.dropped) << c.bits << " bits in " << c.container;
  }
}

// Samples whose dropped bytes hold bits, little-endian as in the data chunk.
TEST(SampleLayout, WhereSetLowBitsSit) {
  const struct {
    const char* what;
    int container;
    std::int64_t bits;
    Bytes samples;
    // lowOrder needs one reading that suits all samples: the bytes above the value are either the
    // sign repeated throughout or zero throughout. One sample of each kind, or a single stray top
    // byte, gives whole.
    SampleBits expected;
  } cases[] = {
      // -96, 23052, 8388607, -8360672 in the low three bytes.
      {"sign-extended into the top byte", 4, 24,
       {0xA0, 0xFF, 0xFF, 0xFF, 0x0C, 0x5A, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x20, 0x6D, 0x80, 0xFF},
       SampleBits::lowOrder},
      // The same values with a zero top byte: negative ones read as large positive 32-bit values.
      {"padded with zeros", 4, 24,
       {0xA0, 0xFF, 0xFF, 0x00, 0x0C, 0x5A, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x20, 0x6D, 0x80, 0x00},
       SampleBits::lowOrder},
      {"sign-extended and padded, mixed", 4, 24,
       {0xA0, 0xFF, 0xFF, 0xFF, 0x20, 0x6D, 0x80, 0x00}, SampleBits::whole},
      {"top byte neither sign nor zero", 4, 24, {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x12},
       SampleBits::whole},
      {"a positive sample with a top byte 0xFF", 4, 24, {0x01, 0x00, 0x00, 0xFF}, SampleBits::whole},
      {"16 bits in 4 bytes, sign-extended", 4, 16, {0x01, 0x80, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00},
       SampleBits::lowOrder},
      {"16 bits in 4 bytes, padded", 4, 16, {0x01, 0x80, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}, SampleBits::lowOrder},
      {"16 bits in 4 bytes, one of the top bytes neither", 4, 16, {0x01, 0x80, 0xFF, 0x00}, SampleBits::whole},
      {"16 bits in 3 bytes, sign-extended", 3, 16, {0x01, 0x80, 0xFF, 0x02, 0x00, 0x00}, SampleBits::lowOrder},
      {"16 bits in 3 bytes, padded", 3, 16, {0x01, 0x80, 0x00, 0x02, 0x00, 0x00}, SampleBits::lowOrder},
      // One byte has no sign to extend.
      {"8 bits in 2 bytes", 2, 8, {0x01, 0x00, 0x02, 0x00}, SampleBits::whole},
      {"8 bits in 4 bytes", 4, 8, {0x01, 0x00, 0x00, 0x00}, SampleBits::whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto samples = c.samples.size() / static_cast<std::size_t>(c.container);
    EXPECT_EQ(whereSetLowBitsSit(c.samples, samples, c.container, c.bits), c.expected);
  }
}

TEST(SampleLayout, RefusesWhatDropsNothingAndShortInput) {
  const Bytes four(8, 0);
  // 32 bits fill the 4 bytes, so there are no dropped bytes to ask about; the 8 bytes do hold the
  // 2 samples.
  EXPECT_THROW(static_cast<void>(whereSetLowBitsSit(four, 2, 4, 32)), std::invalid_argument);
  // Three samples of 4 bytes need 12 bytes and only 8 are given.
  EXPECT_THROW(static_cast<void>(whereSetLowBitsSit(four, 3, 4, 24)), std::invalid_argument);
}

}  // namespace
}  // namespace korvalt
