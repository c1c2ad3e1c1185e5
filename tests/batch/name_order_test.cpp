/*
 * Checks nameOrderLess, the comparison behind sorted file names, in two ways. Tables of names in
 * their expected order are disordered and sorted back, and a set of closely similar names is
 * tested for the properties that std::sort needs from a comparison.
 */
#include "batch/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvalt {
namespace {

TEST(NameOrder, SortsAsFileManagersShowNames) {
  const struct {
    const char* what;
    // The value 18446744073709551616 in one case is 2 to the power of 64: read into a 64-bit
    // integer it would wrap to 0 and sort before 9.
    std::vector<std::string> expected;  // shuffled, then sorted back
  } cases[] = {
      {"numbers by value", {"take 1.wav", "take 2.wav", "take 9.wav", "take 10.wav", "take 100.wav"}},
      {"letters without regard to case", {"Alpha.wav", "beta.wav", "Gamma.wav", "kick.WAV", "Snare.wav"}},
      {"a name before the same name with more", {"take.wav", "take 2.wav", "take 10.wav", "take b.wav"}},
      {"leading zeros count only between equal names", {"pad 1.aif", "pad 01.aif", "pad 001.aif", "pad 2.aif"}},
      {"numbers beyond 64 bits", {"x 9.wav", "x 18446744073709551616.wav", "x 99999999999999999999999.wav"}},
      {"several runs of digits", {"v1 k2.wav", "v1 k10.wav", "v2 k1.wav", "v10 k1.wav"}},
      {"equal but for case, in a fixed order", {"KICK.wav", "Kick.wav", "kick.wav"}},
      {"non-ASCII after ASCII, by code point", {"zebra.wav", "\xC3\x84rger.wav", "\xC3\xB6l.wav"}},
      {"hidden-style and extension-only names", {".wav", "a.wav", "a.wav.wav"}},
      {"extensions compared when stems are equal", {"kick.aif", "kick.AIFF", "kick.wav"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names = c.expected;
    // A fixed shuffle, so a failure repeats: 1 2 3 4 5 is reversed to 5 4 3 2 1 and rotated to 3 2
    // 1 5 4.
    std::reverse(names.begin(), names.end());
    std::rotate(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(names.size() / 2), names.end());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return nameOrderLess(a, b); });
    EXPECT_EQ(names, c.expected) << c.what;
  }
}

TEST(NameOrder, IsAStrictOrder) {
  const std::vector<std::string> names{"", "a", "A", "a1", "a01", "a001", "a 1", "a.1", "1", "01", "10", "a.wav",
                                       "A.wav", "a.WAV", "take 2", "take 02", "take 10", "\xC3\x84"};
  for (const auto& a : names) {
    EXPECT_FALSE(nameOrderLess(a, a)) << a;
    for (const auto& b : names) {
      if (a != b) {
        // Exactly one direction must hold for two different names. A tie, say between a1 and a01,
        // would let the sorted result depend on the input order.
        EXPECT_NE(nameOrderLess(a, b), nameOrderLess(b, a)) << a << " / " << b;
      }
      for (const auto& c : names) {
        if (nameOrderLess(a, b) && nameOrderLess(b, c)) {
          EXPECT_TRUE(nameOrderLess(a, c)) << a << " < " << b << " < " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvalt
