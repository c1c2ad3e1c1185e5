#include "utf16_text.h"

#include <cstdint>

#include "utf8.h"

namespace korvalt {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Replaces each maximal invalid subpart by one U+FFFD, as WHATWG and Unicode
// recommend; reports whether anything was replaced.
std::u16string decodeUtf8(std::string_view in, bool& valid) {
  std::u16string out;
  out.reserve(in.size());
  valid = true;
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n) {
    const auto b0 = static_cast<std::uint8_t>(in[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      cp = b0 & 0x0Fu;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      cp = b0 & 0x07u;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      out += kReplacement;
      valid = false;
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j < length; ++j) {
      if (i + j >= n) break;
      const auto b = static_cast<std::uint8_t>(in[i + j]);
      if (b < low || b > high) break;
      low = 0x80;
      high = 0xBF;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    if (j < length) {
      out += kReplacement;
      valid = false;
      i += j;
      continue;
    }
    appendCodePoint(out, cp);
    i += length;
  }
  return out;
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
  bool valid = true;
  return decodeUtf8(utf8, valid);
}

std::optional<std::u16string> strictUtf16(std::string_view utf8) {
  bool valid = true;
  std::u16string text = decodeUtf8(utf8, valid);
  if (!valid) return std::nullopt;
  return text;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    appendUtf8(out, cp);
  }
  return out;
}

char16_t foldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper and lower case as even/odd neighbours,
    // shifted by one between U+0139 and U+0148 and from U+0179 on.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    const bool isUpper = oddUpper ? (c % 2 == 1) : (c % 2 == 0);
    return isUpper ? static_cast<char16_t>(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (foldCase(text[i]) != foldCase(prefix[i])) return false;
  }
  return true;
}

std::u16string_view::size_type findIgnoringCase(std::u16string_view haystack, std::u16string_view needle,
                                                std::u16string_view::size_type from) {
  if (needle.size() > haystack.size() || from > haystack.size() - needle.size()) {
    return std::u16string_view::npos;
  }
  const char16_t first = foldCase(needle.empty() ? u'\0' : needle[0]);
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    if (!needle.empty() && foldCase(haystack[i]) != first) continue;
    if (startsWithIgnoringCase(haystack.substr(i), needle)) return i;
  }
  return std::u16string_view::npos;
}

namespace {

// Every match that find gives, from left to right and without overlaps,
// replaced by to.
template <typename Find>
std::u16string replaceEach(std::u16string_view text, std::u16string_view from, std::u16string_view to, Find find) {
  if (from.empty()) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = find(text, from, pos);
    if (hit == std::u16string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::u16string replaceAllIgnoringCase(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  return replaceEach(text, from, to, [](std::u16string_view t, std::u16string_view f, std::size_t p) {
    return findIgnoringCase(t, f, p);
  });
}

std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  return replaceEach(text, from, to,
                     [](std::u16string_view t, std::u16string_view f, std::size_t p) { return t.find(f, p); });
}

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool isWhitespaceOrNewline(char16_t c) {
  return isBlank(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

namespace {

template <typename Predicate>
std::u16string trimmed(std::u16string_view text, Predicate strip) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && strip(text[begin])) ++begin;
  while (end > begin && strip(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

}  // namespace

std::u16string trimWhitespaceAndNewlines(std::u16string_view text) { return trimmed(text, isWhitespaceOrNewline); }

std::u16string trimBlanks(std::u16string_view text) { return trimmed(text, isBlank); }

}  // namespace korvalt
