// The MD5 digest against the test suite of RFC 1321, fed whole and in
// uneven pieces.
#include "engine/md5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

namespace korvalt {
namespace {

// Puts the high nibble first and keeps leading zeros, so byte 0x0a gives "0a" and the text is
// always 32 characters, in the lower case of the expected digests.
std::string hex(const std::array<std::uint8_t, 16>& digest) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// The span borrows the string's memory, so the text must outlive it, and at + count must not
// exceed its size.
std::span<const std::uint8_t> bytesOf(const std::string& text, std::size_t at, std::size_t count) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()) + at, count};
}

TEST(Md5, DigestsOfTheReferenceSuiteWholeAndInPieces) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    Md5 whole;
    whole.update(bytesOf(c.message, 0, c.message.size()));
    EXPECT_EQ(hex(whole.finish()), c.digest) << c.message.size() << " bytes whole";
    Md5 pieces;
    // Steps run 1, 4, 13, 40, 24 and never pass 97; at moves on by the step just fed before the
    // next is computed. The 80-byte message splits into 1, 4, 13, 40 and 22, the last crossing
    // MD5's 64-byte block edge. An empty message gets no update at all.
    for (std::size_t at = 0, step = 1; at < c.message.size(); at += step, step = step * 3 % 97 + 1) {
      pieces.update(bytesOf(c.message, at, std::min(step, c.message.size() - at)));
    }
    EXPECT_EQ(hex(pieces.finish()), c.digest) << c.message.size() << " bytes in pieces";
  }
}

}  // namespace
}  // namespace korvalt
