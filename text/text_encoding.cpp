#include "text/text_encoding.h"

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

char32_t windows1252Character(std::uint8_t b) { return b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b; }

}  // namespace

std::string windows1252ToUtf8(std::string_view bytes) { return singleByteTextToUtf8(bytes, windows1252Character); }

std::string_view beforeZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string wavText(std::string_view bytes) {
  const std::string_view text = beforeZero(bytes);
  return isValidUtf8(text) ? std::string(text) : windows1252ToUtf8(text);
}

}  // namespace korvalt
