#pragma once
// The character sets of the two formats' texts. Texts inside Korvalt are
// UTF-8; WAV texts are UTF-8 or, in older files, Windows-1252; AIFF texts
// are read as UTF-8 or Mac OS Roman and written as Mac OS Roman.

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace korvalt {

// Every byte as its Windows-1252 character. The five bytes the code page
// leaves undefined become the C1 controls of the same value, so nothing is lost.
std::string windows1252ToUtf8(std::string_view bytes);

// The bytes before the first zero byte (all of them when there is none):
// text fields end there, whatever pads them.
std::string_view beforeZero(std::string_view bytes);

// A WAV text field: up to its first zero byte, as UTF-8 when valid, else
// as Windows-1252.
std::string wavText(std::string_view bytes);

// Mac OS Roman bytes as UTF-8 text.
std::string macRomanToUtf8(std::string_view bytes);

// AIFF text bytes as UTF-8 text: as they are when they are valid UTF-8 and
// hold a byte of 0x80 or above, else as Mac OS Roman. Current writers store
// AIFF texts as UTF-8, while Mac OS Roman text beyond ASCII is hardly ever
// valid UTF-8; ASCII reads the same both ways.
std::string aiffTextToUtf8(std::string_view bytes);

// Characters that have no place in a title, copyright or comment and mark
// binary junk: the C0 controls other than tab, line feed and carriage
// return (NUL among them), DEL and the C1 controls.
bool isJunkInText(char32_t character);

struct ReadText {
  std::string text;          // UTF-8, without junk
  bool junkDropped = false;  // some character of the bytes was junk and left out
};

// An AIFF text chunk or comment: zero bytes at its end are padding and go
// silently; the rest is read by aiffTextToUtf8 and its junk left out, zero
// bytes inside the text too.
ReadText readAiffText(std::string_view bytes);

struct MacRomanText {
  std::string bytes;          // Mac OS Roman
  bool substituted = false;   // some character had no Mac OS Roman byte and became "?"
};

// UTF-8 text as Mac OS Roman; each character the set cannot hold becomes
// "?", and so does each byte of a bad step.
MacRomanText utf8ToMacRoman(std::string_view text);

}  // namespace korvalt
