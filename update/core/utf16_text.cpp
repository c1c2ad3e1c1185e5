/*
 * Moves text between UTF-8 and UTF-16 and supplies the case-blind search, replacement and trimming
 * that work on the UTF-16 form. Both decoders share one loop and differ only in whether an invalid
 * step costs a replacement character or the whole result. Comparison folds one code unit at a
 * time, so a fold never changes a length and match positions fit the original text. Both
 * replacement functions run the same loop with a different search, and both trims the same loop
 * with a different character set. Nothing is kept between calls.
 */
#include "update/core/utf16_text.h"

#include <cstdint>

#include "text/utf8.h"

namespace korvalt {

namespace {

// Above U+FFFF the value is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
// upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Each bad step of the decoder becomes one U+FFFD; reports whether any did.
std::u16string decodeUtf8(std::string_view in, bool& valid) {
  std::u16string out;
  // Valid UTF-8 never needs more UTF-16 units than it has bytes, so this is enough room for it.
  out.reserve(in.size());
  valid = true;
  for (std::size_t i = 0; i < in.size();) {
    const Utf8Step step = utf8StepAt(in, i);
    valid = valid && step.valid;
    appendCodePoint(out, step.character);
    // The loop ends only if every step has a length of at least one, bad steps included.
    i += step.length;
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
      // The reverse of the split in appendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200,
      // which is U+1F600. The second unit is then skipped, or it would be read again as unpaired.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Reached by a high surrogate with no low one after it, also at the end of the text, and by
      // a low one standing alone.
      cp = kReplacementCharacter;
    }
    appendUtf8(out, cp);
  }
  return out;
}

char16_t foldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  // U+00D7 is the multiplication sign and has no case partner; U+00DF lies just past the range and
  // stays as it is.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper and lower case as even/odd neighbours,
    // shifted by one between U+0139 and U+0148 and from U+0179 on.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // The one capital here whose partner lies outside the block, in Latin-1.
    if (c == 0x178) return 0xFF;
    // U+0141 is odd in the shifted range and becomes U+0142, while U+0100 is even outside it and
    // becomes U+0101.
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
  // The size test must come first: with a longer needle the subtraction would wrap round. An empty
  // needle passes and matches at from itself, up to the very end of the haystack.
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
  // An empty pattern would match at pos without moving it on, and the loop would never end.
  if (from.empty()) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = find(text, from, pos);
    if (hit == std::u16string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search resumes behind the match in the source text, so inserted text is never searched:
    // "aa" to "b" turns "aaa" into "ba".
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
  // Both loops stop where begin and end meet, so a text of nothing but stripped characters gives
  // an empty string.
  std::size_t end = text.size();
  while (begin < end && strip(text[begin])) ++begin;
  while (end > begin && strip(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

}  // namespace

std::u16string trimWhitespaceAndNewlines(std::u16string_view text) { return trimmed(text, isWhitespaceOrNewline); }

std::u16string trimBlanks(std::u16string_view text) { return trimmed(text, isBlank); }

}  // namespace korvalt
