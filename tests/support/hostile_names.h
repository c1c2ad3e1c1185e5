/*
 * Supplies one shared table that pairs raw byte strings with the text expected on display, so a
 * test can loop over it and compare a function's output with the stored text. The table is built
 * on the first call and handed out by const reference, so callers share one copy. The last row is
 * the counter-check: its text must come back unchanged.
 */
#pragma once
// Names that are not safe to show as they are, with what a log line or a
// terminal shows of them: invalid UTF-8 and controls of every kind as '?'.

#include <string>
#include <vector>

namespace korvalt::test {

struct HostileName {
  const char* what;
  std::string name;
  // One '?' stands for a malformed run or a refused character, not for each byte: the cut E2 82
  // before "b" gives one, while overlong C0 AF gives two, as neither byte can begin a sequence.
  std::string shown;
};

inline const std::vector<HostileName>& hostileNames() {
  // Literals are split where a hex digit follows an escape: unsplit, "\xFF" and "b" would be read
  // as the single escape \xFFb.
  static const std::vector<HostileName> names = {
      {"invalid byte", "a\xFF" "b.wav", "a?b.wav"},
      {"Latin-1 letter", "caf\xE9.wav", "caf?.wav"},
      {"lone continuation bytes", "a\x80\xBF" "b", "a??b"},
      {"sequence cut before ASCII", "a\xE2\x82" "b", "a?b"},
      {"sequence cut at the end", "a\xF0\x9F\x8E", "a?"},
      {"overlong slash", "a\xC0\xAF" "b", "a??b"},
      {"overlong NUL", "a\xC0\x80" "b", "a??b"},
      {"overlong three-byte form", "\xE0\x80\xAF", "???"},
      {"surrogate", "a\xED\xA0\x80" "b", "a???b"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"right-to-left override", "evil\xE2\x80\xAEvaw.exe", "evil?vaw.exe"},
      {"embeddings, overrides and their end", "\xE2\x80\xAA" "a\xE2\x80\xAB" "b\xE2\x80\xAC" "c\xE2\x80\xAD", "?a?b?c?"},
      {"isolates", "\xE2\x81\xA6" "a\xE2\x81\xA7" "b\xE2\x81\xA8" "c\xE2\x81\xA9", "?a?b?c?"},
      {"direction marks", "\xE2\x80\x8E" "a\xE2\x80\x8F" "b\xD8\x9C", "?a?b?"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a?b?c"},
      {"C1 controls", "a\xC2\x80" "b\xC2\x85" "c\xC2\x9B" "2J\xC2\x9F", "a?b?c?2J?"},
      {"C0 controls and DEL", "a\x1b[2J\x07\x7F", "a?[2J??"},
      {"kept: letters, marks, symbols and joiners", "Größe a\xCC\x88 \xE2\x99\xAA \xE2\x80\x8D \xC2\xA0 \xF0\x9F\xA5\x81",
       "Größe a\xCC\x88 \xE2\x99\xAA \xE2\x80\x8D \xC2\xA0 \xF0\x9F\xA5\x81"},
  };
  return names;
}

}  // namespace korvalt::test
