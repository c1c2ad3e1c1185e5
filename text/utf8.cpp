#include "utf8.h"

#include <cstdint>

namespace korvalt {

std::size_t nextUtf8(std::string_view bytes, std::size_t offset, char32_t& character) {
  const auto b = static_cast<std::uint8_t>(bytes[offset]);
  if (b < 0x80) {
    character = b;
    return 1;
  }
  std::size_t length = 0;
  char32_t c = 0;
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
  if (length > bytes.size() - offset) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(bytes[offset + k]);
    if ((next & 0xC0) != 0x80) return 0;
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

}  // namespace korvalt
