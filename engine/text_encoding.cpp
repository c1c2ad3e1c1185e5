/*
 * Decodes, checks and writes UTF-8 and turns the text bytes of a WAV file into it. wavText cuts at
 * the first zero byte, keeps what stands before it if isValidUtf8 accepts it, and otherwise reads
 * it as Windows-1252. The check rests on nextUtf8, the conversion on appendUtf8.
 */
#include "text_encoding.h"

#include <cstdint>

namespace korvalt {

namespace {

// The characters of the bytes 0x80 to 0x9F; 0xA0 to 0xFF equal their code points.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

}  // namespace

// Returns the number of bytes taken, or 0 for a malformed sequence, and then leaves character
// untouched. offset must lie below bytes.size(), as the first byte is read without a check.
std::size_t nextUtf8(std::string_view bytes, std::size_t offset, char32_t& character) {
  const auto b = static_cast<std::uint8_t>(bytes[offset]);
  if (b < 0x80) {
    character = b;
    return 1;
  }
  std::size_t length = 0;
  char32_t c = 0;
  // The smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  char32_t lowest = 0;
  if ((b & 0xE0) == 0xC0) {
    length = 2, c = b & 0x1F, lowest = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, c = b & 0x0F, lowest = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, c = b & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end is refused before its absent bytes are read.
  if (length > bytes.size() - offset) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(bytes[offset + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not characters.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  character = c;
  return length;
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
    char32_t c = 0;
    const std::size_t length = nextUtf8(bytes, i, c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char ch : bytes) {
    // char may be signed; without the cast a byte such as 0xE9 could turn negative and miss the
    // range test.
    const auto b = static_cast<std::uint8_t>(ch);
    if (b >= 0x80 && b < 0xA0) {
      appendUtf8(text, kWindows1252High[b - 0x80]);
    } else {
      appendUtf8(text, b);
    }
  }
  return text;
}

ByteView beforeZero(ByteView bytes) {
  std::uint64_t length = 0;
  while (length < bytes.size() && bytes.u8(length) != 0) ++length;
  return bytes.sub(0, length);
}

std::string wavText(ByteView bytes) {
  const ByteView text = beforeZero(bytes);
  const auto raw = text.bytes(0, text.size());
  const std::string_view view(reinterpret_cast<const char*>(raw.data()), raw.size());
  // UTF-8 has to be tried first, since the Windows-1252 conversion takes any bytes: C3 A9 is kept
  // as é, while a lone E9 fails the check and is converted to é.
  return isValidUtf8(view) ? std::string(view) : windows1252ToUtf8(view);
}

}  // namespace korvalt
