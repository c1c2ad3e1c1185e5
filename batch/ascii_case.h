#pragma once
// ASCII letters in lower case, every other byte as it is: names are compared
// this way without regard to the locale or to what lies beyond ASCII.

#include <string>

namespace korvalt {

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLower(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

}  // namespace korvalt
