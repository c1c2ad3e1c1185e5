#include "text/printable_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/hostile_names.h"

namespace korvalt {
namespace {

// Names and texts that would split a line or drive a terminal.
TEST(PrintableText, ControlCharactersShowAsQuestionMarks) {
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "Pad – Größe ♪.wav", "Pad – Größe ♪.wav"},
      {"line feed and carriage return", "a\nb\rc.wav", "a?b?c.wav"},
      {"title sequence", "\x1b]0;owned\x07x.wav", "?]0;owned?x.wav"},
      {"tab, NUL-free C0 and DEL", "\t\x01\x1f\x7f", "????"},
      {"C1 code points", "a\xC2\x85" "b\xC2\x9B" "2Jc\xC2\xA0" "d", "a?b?2Jc\xC2\xA0" "d"},
      {"stray bytes", "a\x9B" "2J\xE9" "t\xC2", "a?2J?t?"},
      {"backslash stays", "a\\n.wav", "a\\n.wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.what;
}


TEST(PrintableText, InvalidUtf8AndDirectionControlsShowAsQuestionMarks) {
  for (const auto& c : test::hostileNames()) EXPECT_EQ(printableText(c.name), c.shown) << c.what;
}

// A NUL inside a name is a control character like the others.
TEST(PrintableText, NulShowsAsQuestionMark) { EXPECT_EQ(printableText(std::string("a\0b", 3)), "a?b"); }

}  // namespace
}  // namespace korvalt
