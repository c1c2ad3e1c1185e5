#include "text/utf8.h"

#include <cstdint>

namespace korvalt {

Utf8Step utf8StepAt(std::string_view bytes, std::size_t offset) {
  const auto lead = static_cast<std::uint8_t>(bytes[offset]);
  if (lead < 0x80) return {lead, 1, true};
  // The range of the second byte shuts out overlong forms, surrogates and
  // values beyond U+10FFFF at once; later bytes are plain continuations.
  std::size_t length = 0;
  char32_t c = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  std::size_t taken = 1;
  for (; taken < length && offset + taken < bytes.size(); ++taken) {
    const auto next = static_cast<std::uint8_t>(bytes[offset + taken]);
    if (next < low || next > high) break;
    low = 0x80, high = 0xBF;
    c = (c << 6) | (next & 0x3Fu);
  }
  if (taken < length) return {kReplacementCharacter, taken, false};
  return {c, length, true};
}

namespace {
bool isContinuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0u) == 0x80u; }
}  // namespace

// A step takes at most three continuation bytes after its first byte, and no
// other byte after it. So a byte that is not a continuation starts a step,
// and so does one with three continuation bytes before it (or only such
// bytes back to the start): a step holding it would have to start at one of
// them, and each of those is a bad step of its own.
std::size_t utf8StepStart(std::string_view bytes, std::size_t offset) {
  if (offset >= bytes.size()) return bytes.size();
  std::size_t at = offset;
  while (at > 0 && offset - at < 3 && isContinuation(bytes[at])) --at;
  if (isContinuation(bytes[at])) return offset;
  while (at < offset) at += utf8StepAt(bytes, at).length;
  return at;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = utf8StepAt(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

}  // namespace korvalt
