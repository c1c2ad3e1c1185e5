/*
 * Checks how utf8StepAt divides bytes into steps, each a valid character or one malformed run, and
 * that the other functions agree with that division. isValidUtf8 must accept just the strings
 * without a bad step, appendUtf8 must write what utf8StepAt reads back, and utf8StepStart must
 * find the same boundaries as a walk from the first byte.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalt {
namespace {

// A step as (valid, length, character); bad steps carry U+FFFD.
struct Step {
  bool valid;
  std::size_t length;
  char32_t character;
  // Lets EXPECT_EQ compare whole vectors of steps.
  bool operator==(const Step&) const = default;
};

std::vector<Step> stepsOf(const std::string& bytes) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = utf8StepAt(bytes, i);
    steps.push_back({step.valid, step.length, step.character});
    // The walk ends only because a bad step, too, covers at least one byte.
    i += step.length;
  }
  return steps;
}

constexpr char32_t kBad = 0xFFFD;

// A bad step takes in the bytes that could still have begun a valid sequence. E2 82 before "A" is
// one step of two bytes, as a third byte was possible. After E0 the second byte must be A0 to BF,
// so in E0 80 AF the lead is bad alone and the other two follow as stray bytes.
TEST(Utf8Steps, EachMaximalSubpartIsOneBadStep) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Step> steps;
  } cases[] = {
      {"ASCII and NUL", std::string("a\0", 2), {{true, 1, 'a'}, {true, 1, 0}}},
      {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB9",
       {{true, 2, 0xE4}, {true, 3, 0x20AC}, {true, 4, 0x1F3B9}}},
      {"edges of the ranges", "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
       {{true, 2, 0x80}, {true, 3, 0xD7FF}, {true, 3, 0xE000}, {true, 4, 0x10FFFF}}},
      {"lone continuation byte", "\x80" "a", {{false, 1, kBad}, {true, 1, 'a'}}},
      {"cut sequence before ASCII", "\xE2\x82" "A", {{false, 2, kBad}, {true, 1, 'A'}}},
      {"cut sequence at the end", "\xF0\x9F\x8E", {{false, 3, kBad}}},
      {"cut sequence before another lead", "\xE2\xC3\xA4", {{false, 1, kBad}, {true, 2, 0xE4}}},
      {"overlong two-byte form", "\xC0\xAF", {{false, 1, kBad}, {false, 1, kBad}}},
      {"overlong three-byte form", "\xE0\x80\xAF", {{false, 1, kBad}, {false, 1, kBad}, {false, 1, kBad}}},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", {{false, 1, kBad}, {false, 1, kBad}, {false, 1, kBad}, {false, 1, kBad}}},
      {"surrogate", "\xED\xA0\x80", {{false, 1, kBad}, {false, 1, kBad}, {false, 1, kBad}}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {{false, 1, kBad}, {false, 1, kBad}, {false, 1, kBad}, {false, 1, kBad}}},
      {"bytes that never lead", "\xF5\xFE\xFF", {{false, 1, kBad}, {false, 1, kBad}, {false, 1, kBad}}},
      {"Latin-1 byte", "caf\xE9", {{true, 1, 'c'}, {true, 1, 'a'}, {true, 1, 'f'}, {false, 1, kBad}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stepsOf(c.bytes), c.steps);
    bool allValid = true;
    for (const Step& step : c.steps) allValid = allValid && step.valid;
    EXPECT_EQ(isValidUtf8(c.bytes), allValid);
  }
}

TEST(Utf8Steps, WrittenCharactersReadBack) {
  // These values lie at the edges where the encoded length changes: U+7F takes one byte, U+80 two,
  // U+800 three and U+10000 four.
  for (const char32_t c : {U'\0', U'a', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
    std::string bytes;
    appendUtf8(bytes, c);
    const Utf8Step step = utf8StepAt(bytes, 0);
    EXPECT_TRUE(step.valid) << static_cast<unsigned>(c);
    EXPECT_EQ(step.length, bytes.size());
    EXPECT_EQ(step.character, c);
  }
}

// Every offset of every short string of leads, continuation bytes and bytes
// that never lead, against the starts a walk from the beginning finds.
TEST(Utf8Steps, StepStartIsWhereTheWalkFromTheStartStepsIn) {
  // 8F, 90 and A0 are edges of the second byte's range: E0 needs at least A0, F0 at least 90, and
  // F4 at most 8F.
  const char alphabet[] = {'a', '\x80', '\x8F', '\x90', '\xA0', '\xBF', '\xC3', '\xE0', '\xF0', '\xF4', '\xFF'};
  std::vector<std::string> strings = {""};
  for (std::size_t from = 0, length = 0; length < 5; ++length) {
    // Fixed before the inner loop appends to the same vector, so a round extends only the strings
    // of the previous length. Five rounds give 1 + 11 + 121 + 1331 + 14641 + 161051 = 177156
    // strings.
    const std::size_t to = strings.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char byte : alphabet) strings.push_back(strings[i] + byte);
    }
    from = to;
  }
  for (const std::string& bytes : strings) {
    std::vector<bool> starts(bytes.size() + 1, false);
    for (std::size_t i = 0; i < bytes.size(); i += utf8StepAt(bytes, i).length) starts[i] = true;
    starts[bytes.size()] = true;
    std::size_t next = bytes.size();
    // Going backwards keeps the nearest start at or after the offset in next. For C3 BF 61 the
    // walk starts steps at 0 and 2, so offset 1 must give 2.
    for (std::size_t offset = bytes.size() + 1; offset-- > 0;) {
      if (starts[offset]) next = offset;
      ASSERT_EQ(utf8StepStart(bytes, offset), next) << testing::PrintToString(bytes) << " at " << offset;
    }
    // An offset past the end is brought back to the end.
    EXPECT_EQ(utf8StepStart(bytes, bytes.size() + 3), bytes.size());
  }
}

}  // namespace
}  // namespace korvalt
