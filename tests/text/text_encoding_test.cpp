/*
 * Checks the conversions between UTF-8 and the one-byte character sets of WAV and AIFF texts. The
 * field readers wavText and readAiffText share one rule: bytes that form valid UTF-8 are taken as
 * such, and others are decoded as Windows-1252 or Mac OS Roman. That makes strict validation the
 * base of the rest, since a wrongly accepted byte would choose the wrong character set. The way
 * back, utf8ToMacRoman, can lose characters and reports it.
 */
#include "text/text_encoding.h"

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

// The upper limit is tested from both sides: F4 8F BF BF is 0x100000 + 0xF000 + 0xFC0 + 0x3F =
// U+10FFFF, the last code point, and F4 90 80 80 would be 0x110000.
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
  // Bytes from 0x80 to 0x9F need a table, as their characters lie elsewhere in Unicode: 0x80 is
  // U+20AC.
  EXPECT_EQ(windows1252ToUtf8("\x80 \x85 \x93quoted\x94 \x99 \x9F"), "€ … “quoted” ™ Ÿ");
  // Undefined in the code page: kept as the C1 controls of the same value.
  EXPECT_EQ(windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
  // From 0xA0 up, the byte value is the code point: 0xFF is U+00FF.
  EXPECT_EQ(windows1252ToUtf8("\xA0\xA9\xFF"), "\u00A0©ÿ");
}

struct WavTextCase {
  const char* name;
  // Kept as numbers with a length, because a zero byte inside the field would end a plain string
  // literal.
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
  // Set when at least one character became '?'. The bytes alone can't tell, as the source text may
  // hold a '?' of its own.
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

struct AiffTextCase {
  const char* name;
  std::string bytes;
  std::string text;
  // Zeros at the end are padding and don't set this. In "A\0B\0" the last zero goes silently, but
  // the one before B counts as junk.
  bool junkDropped;
};

// Controls have to be judged after decoding: byte 0x8E is a letter in Mac OS Roman, while C2 85 in
// UTF-8 is the control U+0085. Tab, line feed and carriage return are kept. Of an escape sequence
// only the ESC byte goes, so "[0m" remains in the text.
TEST(TextEncoding, AiffTexts) {
  const AiffTextCase cases[] = {
      {"ASCII", "Pad C3", "Pad C3", false},
      {"Mac OS Roman", "Gr\x9F\xA7" "e \xA9", "Grüße ©", false},
      {"UTF-8 with a byte above ASCII", "\xE2\x84\x97 1992 Ace Records", "℗ 1992 Ace Records", false},
      {"UTF-8 four-byte form", "Kick \xF0\x9F\xA5\x81", "Kick \xF0\x9F\xA5\x81", false},
      {"not UTF-8: Mac OS Roman", "Caf\x8E \xC3", "Café √", false},
      {"overlong form is no UTF-8", "\xC0\xAF", "¿Ø", false},
      {"tab, line feed and carriage return stay", "a\tb\nc\r\nd", "a\tb\nc\r\nd", false},
      {"zero pad at the end goes silently", std::string("Pad\0\0\0", 6), "Pad", false},
      {"only zeros", std::string("\0\0", 2), "", false},
      {"zero inside is junk", std::string("A\0B\0", 4), "AB", true},
      {"C0 controls and DEL", "\x01(C)\x1B[0m 1992\x7F", "(C)[0m 1992", true},
      {"C1 controls of UTF-8", "a\xC2\x85" "b\xC2\x9F" "\xC3\xA4", "abä", true},
      {"junk and Mac OS Roman", std::string("\x01\x02\x8F\xE3\x00\x10", 6), "è„", true},
      {"empty", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadText read = readAiffText(c.bytes);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.junkDropped, c.junkDropped);
  }
  // Marker names take the character set alone: their controls stay.
  EXPECT_EQ(aiffTextToUtf8("Caf\xC3\xA9"), "Café");
  // 0x8E makes the bytes invalid as UTF-8, so they are read as Mac OS Roman; the 0x01, which
  // readAiffText would drop, stays.
  EXPECT_EQ(aiffTextToUtf8("Caf\x8E\x01"), "Café\x01");
}

// Every Mac OS Roman byte comes back as itself through UTF-8.
TEST(TextEncoding, MacRomanBothWays) {
  std::string all;
  for (int b = 1; b < 0x100; ++b) all += static_cast<char>(b);
  const std::string utf8 = macRomanToUtf8(all);
  EXPECT_TRUE(isValidUtf8(utf8));
  const MacRomanText back = utf8ToMacRoman(utf8);
  // This holds only if each of the 255 bytes has a character of its own: two bytes sharing one
  // would come back as the same byte.
  EXPECT_EQ(back.bytes, all);
  EXPECT_FALSE(back.substituted);
}

}  // namespace
}  // namespace korvalt
