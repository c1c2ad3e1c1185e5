/*
 * Finds keyed values in a section and turns version texts into integers that can be compared.
 * Positions are 1-based with 0 for no match, and valueForKey builds on that convention when it
 * cuts a value out. Version texts are cleaned, split at the dots, padded and joined, then read by
 * the same integer parser that read the single components. Failure shows as 0 or an empty string.
 */
#include "update/core/version_text.h"

#include <limits>

#include "update/core/utf16_text.h"

namespace korvalt {

// An empty needle gives 0 here, although findIgnoringCase would match it. A start below 1 counts
// as 1, which valueForKey relies on when it passes 0.
std::int64_t positionOf(std::u16string_view needle, std::u16string_view haystack, std::int64_t start) {
  if (needle.empty()) return 0;
  if (start < 1) start = 1;
  const auto from = static_cast<std::uint64_t>(start - 1);
  if (from > haystack.size()) return 0;
  const std::size_t hit = findIgnoringCase(haystack, needle, static_cast<std::size_t>(from));
  if (hit == std::u16string_view::npos) return 0;
  return static_cast<std::int64_t>(hit) + 1;
}

std::u16string valueForKey(std::u16string_view key, std::u16string_view section) {
  if (section.find(u'$') == std::u16string_view::npos) return {};
  // For "$APP$" the start stays 0, so the value is the text before the first "$": the mark itself
  // was cut away with the sections.
  std::int64_t start = 0;
  if (key != u"$APP$") {
    const std::int64_t p = positionOf(key, section, 1);
    if (p == 0) return {};
    start = p + static_cast<std::int64_t>(key.size());
  }
  const std::int64_t end = positionOf(u"$", section, start);
  // A "$" directly after the key leaves end equal to start, and the length below would become
  // negative. In "App$VERPC$ 2.1$" start is 11 and end 15, so three units from index 11 give
  // "2.1".
  if (end == 0 || end <= start) return {};
  // start is 1-based but used as a 0-based index: the separator after the
  // key is skipped, and the value stops before the "$" at position end.
  const auto begin = static_cast<std::size_t>(start);
  if (begin >= section.size()) return {};
  std::u16string value(section.substr(begin, static_cast<std::size_t>(end - start - 1)));
  // The file's own breaks must go before "#+#" is turned into line feeds, or the wanted ones would
  // be dropped as well.
  value = replaceAll(value, u"\r", u"");
  value = replaceAll(value, u"\n", u"");
  value = replaceAll(value, u"#+#", u"\n");
  return trimWhitespaceAndNewlines(value);
}

std::int64_t leadingInteger(std::u16string_view text) {
  const std::u16string trimmed = trimBlanks(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+')) {
    negative = trimmed[i] == u'-';
    ++i;
  }
  // The magnitude may reach 2^63 only for a negative value.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1u : 0u);
  std::uint64_t magnitude = 0;
  bool anyDigit = false;
  for (; i < trimmed.size() && trimmed[i] >= u'0' && trimmed[i] <= u'9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(trimmed[i] - u'0');
    // Tested before multiplying, so nothing wraps: with the positive limit 9223372036854775807, a
    // magnitude of 922337203685477580 still takes a 7 but not an 8.
    if (magnitude > (limit - digit) / 10) return 0;
    magnitude = magnitude * 10 + digit;
    anyDigit = true;
  }
  if (!anyDigit) return 0;
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == 0) return 0;
  // A magnitude of 2^63 does not fit the signed type, so one is taken off before the cast and
  // again after negating. Zero has left above, as it would wrap here.
  return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

namespace {

// "%03ld", but a negative value as "-" and its padded magnitude.
std::u16string paddedComponent(std::int64_t n) {
  const std::uint64_t magnitude =
      n < 0 ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
  std::string digits = std::to_string(magnitude);
  // Three digits are a minimum: 7 becomes "007", while 1234 keeps all four.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::u16string out = n < 0 ? u"-" : u"";
  for (const char d : digits) out += static_cast<char16_t>(d);
  return out;
}

}  // namespace

std::int64_t versionNumber(std::u16string_view text) {
  if (text.empty()) return 0;
  std::u16string cleaned;
  cleaned.reserve(text.size());
  for (char16_t c : text) {
    // Spaces and commas become dots before the filter, so "v1,2b" is cleaned to "1.2" and gives
    // 1002. A text without any dot skips the padding and is read directly.
    if (c == u' ' || c == u',') c = u'.';
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (letter || c == u'#' || c == u'!' || c == u'\r' || c == u'\n') continue;
    cleaned += c;
  }
  if (cleaned.find(u'.') != std::u16string::npos) {
    std::u16string joined;
    std::size_t begin = 0;
    for (;;) {
      const std::size_t dot = cleaned.find(u'.', begin);
      const std::u16string_view piece =
          std::u16string_view(cleaned).substr(begin, dot == std::u16string::npos ? std::u16string::npos : dot - begin);
      // An empty piece counts as zero: "1..2" joins to "001000002", which is 1000002.
      joined += paddedComponent(leadingInteger(piece));
      if (dot == std::u16string::npos) break;
      begin = dot + 1;
    }
    cleaned = std::move(joined);
  }
  return leadingInteger(cleaned);
}

}  // namespace korvalt
