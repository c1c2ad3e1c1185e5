/*
 * Turns the raw bytes of an AIFF text into UTF-8 without control characters. Trailing NULs go
 * first; then bytes beyond ASCII stay as they are if they form valid UTF-8 and are otherwise read
 * as Mac Roman, and junk is dropped character by character and flagged.
 */
#include "text/text_encoding.h"

#include <algorithm>
#include <cstdint>

namespace korvalt {

std::string aiffTextToUtf8(std::string_view bytes) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
  if (!ascii && isValidUtf8(bytes)) return std::string(bytes);
  return macRomanToUtf8(bytes);
}

bool isJunkInText(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

ReadText readAiffText(std::string_view bytes) {
  const std::size_t end = bytes.find_last_not_of('\0');
  // Empty or all-NUL input gives npos and so an empty text.
  const std::string text = aiffTextToUtf8(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
  ReadText result;
  result.text.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8StepAt(text, i);
    if (isJunkInText(step.character)) {
      result.junkDropped = true;
    } else {
      result.text.append(text, i, step.length);
    }
    i += step.length;
  }
  return result;
}

}  // namespace korvalt
