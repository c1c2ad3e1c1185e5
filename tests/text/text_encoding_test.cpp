#include "text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvalt {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

TEST(TextEncoding, Utf8Validation) {
  const Utf8Case cases[] = {
      {"empty", "", true},
      {"ASCII", "Loop 1 Start", true},
      {"two-byte", "Grüße", true},
      {"three-byte", "€ and ™", true},
      {"four-byte", "\xF0\x9F\x8E\xB9", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"lone continuation byte", "\x80", false},
      {"Windows-1252 umlaut", "Gr\xFC\xDF" "e", false},
      {"cut two-byte form", "ab\xC3", false},
      {"cut four-byte form", "\xF0\x9F\x8E", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
  }
}

TEST(TextEncoding, Windows1252) {
  EXPECT_EQ(windows1252ToUtf8("Gr\xFC\xDF" "e"), "Grüße");
  EXPECT_EQ(windows1252ToUtf8("\x80 \x85 \x93quoted\x94 \x99 \x9F"), "€ … “quoted” ™ Ÿ");
  // Undefined in the code page: kept as the C1 controls of the same value.
  EXPECT_EQ(windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
  EXPECT_EQ(windows1252ToUtf8("\xA0\xA9\xFF"), "\u00A0©ÿ");
}

struct WavTextCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::string text;
};

TEST(TextEncoding, WavTextFields) {
  const WavTextCase cases[] = {
      {"ASCII ending in zero", {'K', 'i', 'c', 'k', 0}, "Kick"},
      {"no zero byte", {'K', 'i', 'c', 'k'}, "Kick"},
      {"zero and padding", {'A', 0, 0, 0}, "A"},
      {"text after the zero is not read", {'A', 0, 'B'}, "A"},
      {"UTF-8 stays", {'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e', 0}, "Grüße"},
      {"not UTF-8: Windows-1252", {'G', 'r', 0xFC, 0xDF, 'e', 0}, "Grüße"},
      {"euro in Windows-1252", {0x80, '5', 0}, "€5"},
      {"empty", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wavText(std::string_view(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size())), c.text);
  }
}

struct MacRomanCase {
  const char* name;
  std::string text;
  std::string bytes;
  bool substituted;
};

TEST(TextEncoding, Utf8ToMacRoman) {
  const MacRomanCase cases[] = {
      {"ASCII", "Loop 1 Start", "Loop 1 Start", false},
      {"umlauts", "Grüße", "Gr\x9F\xA7" "e", false},
      {"euro and logo", "€\uF8FF", "\xDB\xF0", false},
      {"dagger and ligature", "†ﬁ", "\xA0\xDE", false},
      {"Cyrillic", "Бас", "???", true},
      {"emoji", "Kick \xF0\x9F\xA5\x81", "Kick ?", true},
      {"malformed byte", "A\xFF" "B", "A?B", true},
      {"empty", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MacRomanText result = utf8ToMacRoman(c.text);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.substituted, c.substituted);
  }
}

// Every Mac OS Roman byte comes back as itself through UTF-8.
TEST(TextEncoding, MacRomanBothWays) {
  std::string all;
  for (int b = 1; b < 0x100; ++b) all += static_cast<char>(b);
  const std::string utf8 = macRomanToUtf8(all);
  EXPECT_TRUE(isValidUtf8(utf8));
  const MacRomanText back = utf8ToMacRoman(utf8);
  EXPECT_EQ(back.bytes, all);
  EXPECT_FALSE(back.substituted);
}

}  // namespace
}  // namespace korvalt
