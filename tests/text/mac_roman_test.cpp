#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <string>
#include <vector>

#include "text/text_encoding.h"

namespace korvalt {
namespace {

std::string decode(const std::vector<std::uint8_t>& bytes) {
  return macRomanToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(MacRoman, LowHalfIsAscii) {
  std::vector<std::uint8_t> bytes;
  for (int b = 0; b < 0x80; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(decode(bytes), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(decode({}), "");
}

TEST(MacRoman, HighHalf) {
  const std::string expected =
      "ÄÅÇÉÑÖÜáàâäãåçéè"                  // 0x80
      "êëíìîïñóòôöõúùûü"                  // 0x90
      "†°¢£§•¶ß®©™´¨≠ÆØ"                  // 0xA0
      "∞±≤≥¥µ∂∑∏π∫ªºΩæø"                  // 0xB0
      "¿¡¬√ƒ≈∆«»…\u00A0ÀÃÕŒœ"             // 0xC0, with the no-break space
      "–—“”‘’÷◊ÿŸ⁄€‹›ﬁﬂ"                  // 0xD0
      "‡·‚„‰ÂÊÁËÈÍÎÏÌÓÔ"                  // 0xE0
      "\uF8FFÒÚÛÙıˆ˜¯˘˙˚¸˝˛ˇ";            // 0xF0, the logo in the private use area
  std::vector<std::uint8_t> bytes;
  for (int b = 0x80; b < 0x100; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(decode(bytes), expected);
  EXPECT_EQ(decode({'L', 'o', 'o', 'p', ' ', 0xA5, ' ', 0x8A, 0xA7}), "Loop • äß");
}

#ifdef _WIN32
// Windows' own Mac OS Roman code page as a second opinion, byte by byte.
TEST(MacRoman, AgreesWithTheSystemsCodePage) {
  for (int b = 0x80; b < 0x100; ++b) {
    // An older table there (Wine's at least) for these two: the ohm sign
    // instead of the Greek omega, and no code point for the logo.
    if (b == 0xBD || b == 0xF0) continue;
    SCOPED_TRACE(b);
    const char in[1] = {static_cast<char>(b)};
    wchar_t wide[4] = {};
    const int units = ::MultiByteToWideChar(10000, MB_ERR_INVALID_CHARS, in, 1, wide, 4);
    ASSERT_GT(units, 0);
    char out[8] = {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, units, out, sizeof out, nullptr, nullptr);
    ASSERT_GT(bytes, 0);
    EXPECT_EQ(decode({static_cast<std::uint8_t>(b)}), std::string(out, static_cast<std::size_t>(bytes)));
  }
}
#else
// The C library's converter as a second opinion, byte by byte.
TEST(MacRoman, AgreesWithIconv) {
  iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no MACINTOSH converter";
  for (int b = 0x80; b < 0x100; ++b) {
    // The C library follows an older table for these two: the Greek delta
    // instead of the increment sign, and another private-use code point for
    // the logo.
    if (b == 0xC6 || b == 0xF0) continue;
    SCOPED_TRACE(b);
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1));
    EXPECT_EQ(decode({static_cast<std::uint8_t>(b)}), std::string(out, sizeof out - outLeft));
  }
  iconv_close(cd);
}
#endif

}  // namespace
}  // namespace korvalt
