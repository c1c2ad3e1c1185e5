#pragma once
// UTF-8, the form of every text inside Korvalt: reading and writing one
// character at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvalt {

// The character that starts at offset: its byte length, or 0 when the bytes
// there are not well-formed UTF-8.
std::size_t nextUtf8(std::string_view bytes, std::size_t offset, char32_t& character);
// Appends a character of the basic plane or above as UTF-8.
void appendUtf8(std::string& out, char32_t character);

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

}  // namespace korvalt
