#include "text/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

#include "platform/system.h"

namespace korvalt {

std::string localeNumber(std::int64_t count) {
  std::string digits = std::to_string(count);
  const std::size_t first = count < 0 ? 1 : 0;
  // Digit groups as the user's locale says, its separator as UTF-8; the C
  // locale has none.
  const platform::DigitGrouping groups = platform::digitGrouping();
  const std::string& separator = groups.separator;
  const char* grouping = groups.grouping.c_str();
  if (separator.empty() || *grouping <= 0 || *grouping == CHAR_MAX) return digits;
  std::size_t end = digits.size();
  int group = *grouping;
  while (end - first > static_cast<std::size_t>(group)) {
    end -= static_cast<std::size_t>(group);
    digits.insert(end, separator);
    if (grouping[1] > 0 && grouping[1] != CHAR_MAX) group = *++grouping;
  }
  return digits;
}

std::string doubleText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[400];
  // Plain digits while every whole number is exact; beyond that, and for tiny
  // magnitudes, the exponent form is the shorter one.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  const auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                               : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace korvalt
