/*
 * Walks the format once and appends to a new string; next counts the unnumbered placeholders,
 * while numbered ones index args directly.
 */
#include "text/placeholders.h"

namespace korvalt {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers beyond any argument list stop growing here, so a long run of
// digits cannot overflow.
constexpr std::size_t kNumberLimit = 1000;

}  // namespace

std::string formatText(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i++];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    if (format[i + 1] == '@') {
      if (next < args.size()) out += args[next];
      // Counts even when no argument is left. Numbered placeholders don't move it: "%2$@ %@" with
      // a and b gives "b a".
      ++next;
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t number = 0;
    // In "%12345$@" the loop stops at 1234, before the 5, so the '$' test fails and the text stays
    // literal.
    while (j < format.size() && isDigit(format[j]) && number < kNumberLimit) {
      number = number * 10 + static_cast<std::size_t>(format[j] - '0');
      ++j;
    }
    if (j > i + 1 && j + 1 < format.size() && format[j] == '$' && format[j + 1] == '@') {
      if (number >= 1 && number <= args.size()) out += args[number - 1];
      i = j + 2;
      continue;
    }
    out += format[i++];
  }
  return out;
}

}  // namespace korvalt
