#include "text/printable_text.h"

#include "text/utf8.h"

namespace korvalt {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The formatting characters that set or change the direction of the text
// after them: a name holding one could make "a.wav => a.aif" read otherwise.
bool isBidirectionalControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// U+2028 and U+2029 break the line in a text view as a line feed does.
bool isSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8StepAt(text, i);
    if (!step.valid || isControl(step.character) || isBidirectionalControl(step.character) ||
        isSeparator(step.character)) {
      out += '?';
    } else {
      out.append(text, i, step.length);
    }
    i += step.length;
  }
  return out;
}

}  // namespace korvalt
