/*
 * Table tests for the text helpers behind the version check, from the lowest level up: searching
 * without regard to case, cutting a value out of a section, reading an integer, and turning a
 * version text into one comparable number. The last test covers the conversions between UTF-8 and
 * UTF-16. Most helpers answer bad input with 0 or an empty text instead of an error, so the tables
 * list many such inputs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "update/core/utf16_text.h"
#include "update/core/version_text.h"

namespace korvalt {
namespace {

TEST(PositionOf, FindsIgnoringCaseFromAOneBasedStart) {
  struct Case {
    std::u16string needle, haystack;
    std::int64_t start, expected;
  };
  // Positions count from 1, and 0 means not found. A start below 1 acts like 1, so "c" from -5 is
  // still found at 3. An empty needle is never found. In the umlaut case "kein " fills five
  // places, hence 6.
  const Case cases[] = {
      {u"B", u"abc", 1, 2},
      {u"a", u"abc", 2, 0},
      {u"c", u"abc", 0, 3},
      {u"c", u"abc", -5, 3},
      {u"c", u"abc", 3, 3},
      {u"c", u"abc", 4, 0},  // start just past the end: nothing left to search
      {u"c", u"abc", 5, 0},
      {u"", u"abc", 1, 0},
      {u"$vermac$", u"x$VERMAC$:1", 1, 2},
      {u"\u00c4RGER", u"kein \u00e4rger", 1, 6},
      {u"abcd", u"abc", 1, 0},
      {u"a", u"", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(positionOf(c.needle, c.haystack, c.start), c.expected)
        << toUtf8(c.needle) << " in " << toUtf8(c.haystack) << " from " << c.start;
  }
}

TEST(ValueForKey, SkipsOneSeparatorAndStopsAtTheNextDollar) {
  struct Case {
    std::u16string key, section, expected;
  };
  // One character after the key is skipped whatever it is: "$VERMAC$2.0$" loses its 2 and gives
  // ".0". A value without a closing dollar is empty. Real line breaks vanish, joining "continued"
  // and "here", while "#+#" becomes a line break, except at the ends, where it is trimmed. For
  // "$APP$" the value is the start of the section up to the first dollar.
  const Case cases[] = {
      {u"$VERMAC$", u"X$VERMAC$:1.2.3\n$URLMAC$:y$", u"1.2.3"},
      {u"$VERMAC$", u"X$VERMAC$=2.0$", u"2.0"},
      {u"$VERMAC$", u"X$VERMAC$2.0$", u".0"},
      {u"$VERMAC$", u"X$vermac$:2.0$", u"2.0"},
      {u"$VERMAC$", u"X$VERMAC$:2.0", u""},
      {u"$VERMAC$", u"X$VERMAC$:$", u""},
      {u"$VERMAC$", u"X$VERMAC$$", u""},
      {u"$VERMAC$", u"X$VERMAC$", u""},
      {u"$URLMAC$", u"X$VERMAC$:2.0$", u""},
      {u"$VERMAC$", u"no marks at all", u""},
      {u"$INFOMAC$", u"$INFOMAC$:Line one#+#Line two$", u"Line one\nLine two"},
      {u"$INFOMAC$", u"$INFOMAC$:Line one\r\n continued\nhere$", u"Line one continuedhere"},
      {u"$INFOMAC$", u"$INFOMAC$:  \t padded \u00a0\u2028$", u"padded"},
      {u"$INFOMAC$", u"$INFOMAC$:#+#inner#+##+#$", u"inner"},
      {u"$VERMAC$", u"$VERMAC$:1.0$ $VERMAC$:2.0$", u"1.0"},  // the first occurrence counts
      {u"$APP$", u"Korvalt $VERMAC$:1.0$", u"Korvalt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valueForKey(c.key, c.section), c.expected) << toUtf8(c.key) << " in " << toUtf8(c.section);
  }
}

TEST(LeadingInteger, ReadsASignedRunOfDigits) {
  struct Case {
    std::u16string text;
    std::int64_t expected;
  };
  // Values outside 64 bits give 0 rather than the nearest limit, so both limits are tested
  // together with their neighbours. Leading zeros do not count towards overflow.
  const Case cases[] = {
      {u"  42abc", 42},
      {u"-7", -7},
      {u"+7", 7},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u"\t 12 \t", 12},
      {u"\n12", 0},  // line breaks are not trimmed
      {u"1234567890123456789012345", 0},
      {u"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {u"9223372036854775808", 0},
      {u"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {u"-9223372036854775809", 0},
      {u"00000000000000000000000000042", 42},
      {u"\uff11\uff12", 0},  // only ASCII digits count
  };
  for (const Case& c : cases) EXPECT_EQ(leadingInteger(c.text), c.expected) << toUtf8(c.text);
}

TEST(VersionNumber, PadsEveryComponentToThreeDigits) {
  struct Case {
    std::u16string text;
    std::int64_t expected;
  };
  // Components after the first are padded to three digits and joined: "1.2.3" becomes "1" "002"
  // "003", so 1002003. "1.2 beta 3" reads as 1, 002, 000, 003, the word counting as an empty
  // component. Eight components make 1 + 7 * 3 = 22 digits, more than 64 bits hold, and give 0.
  const Case cases[] = {
      {u"", 0},
      {u"beta", 0},
      {u"2", 2},
      {u"0.9", 9},
      {u"1.10", 1010},
      {u"2.0", 2000},
      {u"1,5", 1005},
      {u"1.2.3", 1002003},
      {u"Version 1.5b", 1005},
      {u"1.2 beta 3", 1002000003},
      {u"1.2.", 1002000},
      {u"#1.0!", 1000},
      {u"1.2\r\n", 1002},
      {u"1.1234", 11234},  // "001" + "1234": a wide component shifts the others
      {u"1.-2", 1},        // "001-002": the sign stops the digits
      {u"-1.2", -1002},
      {u"1.2.3.4.5.6.7.8", 0},  // too many digits for 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(versionNumber(c.text), c.expected) << toUtf8(c.text);
}

TEST(VersionNumber, OrdersVersionsAsIntegers) {
  // Components compare by value, not as decimal fractions, and versions with
  // different numbers of components compare by their numbers as they are.
  EXPECT_GT(versionNumber(u"1.10"), versionNumber(u"1.9"));
  // 1002003 against 1003: a third component outweighs a higher second one, so versions order
  // sensibly when they have equally many components.
  EXPECT_GT(versionNumber(u"1.2.3"), versionNumber(u"1.3"));
  // 2 against 1000, the same effect with a single component.
  EXPECT_LT(versionNumber(u"2"), versionNumber(u"1.0"));
  EXPECT_EQ(versionNumber(u"1.5"), versionNumber(u"1,5"));
}

TEST(Utf16Text, Utf8ConversionReplacesInvalidSequencesOnly) {
  struct Case {
    std::string utf8;
    std::u16string expected;
  };
  // "a\xff" and "b" are separate literals because b is a hex digit and would otherwise join the
  // escape. A truncated sequence yields one replacement character, but an encoded surrogate or
  // overlong form yields one per byte.
  const Case cases[] = {
      {"plain", u"plain"},
      {"\xc3\xa4\xe2\x80\xa2\xf0\x9f\x8e\xb5", u"\u00e4\u2022\U0001F3B5"},
      {"a\xff" "b", u"a\ufffd" "b"},
      {"\xe2\x80", u"\ufffd"},                  // truncated sequence
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},  // encoded surrogate
      {"\xc0\xaf", u"\ufffd\ufffd"},            // overlong form
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toUtf16(c.utf8), c.expected) << c.utf8;
    // Strict conversion must succeed exactly when the text converts back to the same bytes. A
    // replacement character comes back as EF BF BD, which differs from the faulty input.
    EXPECT_EQ(strictUtf16(c.utf8).has_value(), toUtf8(c.expected) == c.utf8) << c.utf8;
  }
  EXPECT_EQ(toUtf8(u"\u00e4\u2022\U0001F3B5"), "\xc3\xa4\xe2\x80\xa2\xf0\x9f\x8e\xb5");
}

}  // namespace
}  // namespace korvalt
