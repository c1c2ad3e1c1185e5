#pragma once
// Names and texts from files as they may be shown: on a terminal, in a log
// view.

#include <string>
#include <string_view>

namespace korvalt {

// text with each character that could split a line, drive a terminal or
// reorder what is shown around it replaced by '?': control characters (C0,
// DEL, C1), the line and paragraph separators U+2028 and U+2029, the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069), and each bad UTF-8 step (see utf8.h), so that only valid
// UTF-8 is shown.
std::string printableText(std::string_view text);

}  // namespace korvalt
