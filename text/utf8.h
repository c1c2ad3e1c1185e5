#pragma once
// UTF-8, the form of every text inside Korvalt: reading and writing one
// character at a time.
//
// Bad bytes are read the same way everywhere: each maximal subpart (a lead
// byte with the continuation bytes that could still complete it, or else a
// single byte) is one bad step, as Unicode recommends and WHATWG decoders
// do. "\xE2\x82" "A" is one bad step, then "A". An overlong form, a surrogate
// or a value beyond U+10FFFF is bad from its lead byte on, one step per byte:
// "\xC0\xAF" and "\xED\xA0\x80" are two and three bad steps. Each caller
// decides only what a bad step shows as: U+FFFD (toUtf16), '?' (printable
// texts), a '?' per byte (utf8ToMacRoman), or "not UTF-8" (isValidUtf8).

#include <cstddef>
#include <string>
#include <string_view>

namespace korvalt {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Step {
  char32_t character = kReplacementCharacter;  // U+FFFD for a bad step
  std::size_t length = 1;                      // the bytes it takes, at least 1
  bool valid = false;
};

// The step at offset, which lies before the end of bytes.
Utf8Step utf8StepAt(std::string_view bytes, std::size_t offset);

// The first offset from offset on where a step begins, as reading bytes from
// their start finds the steps; bytes.size() for an offset at or past the end.
// Bytes cut there read as the whole does, piece by piece.
std::size_t utf8StepStart(std::string_view bytes, std::size_t offset);

// Appends a character of the basic plane or above as UTF-8.
void appendUtf8(std::string& out, char32_t character);

// The bytes appendUtf8 writes for character.
constexpr std::size_t utf8Length(char32_t character) {
  return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

// Text in a single-byte character set as UTF-8, character(byte) giving each
// byte's character. The result is reserved at its exact length: a long text
// must not grow by doubling.
template <typename Character>
std::string singleByteTextToUtf8(std::string_view bytes, Character character) {
  std::size_t length = 0;
  for (const char ch : bytes) length += utf8Length(character(static_cast<unsigned char>(ch)));
  std::string text;
  text.reserve(length);
  for (const char ch : bytes) appendUtf8(text, character(static_cast<unsigned char>(ch)));
  return text;
}

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

}  // namespace korvalt
