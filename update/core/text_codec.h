#pragma once
// The version file's reversible character-shift codec.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalt {

// encode true scrambles, false unscrambles. Gives empty text when a
// character lies above the codec's input limit or a shifted one is no valid
// scalar; the reason goes to standard output.
std::u16string simpleEncryptText(std::u16string_view text, bool encode);

// The amount added to the character at 0-based position index when encoding.
std::int64_t codecOffset(std::int64_t index);

}  // namespace korvalt
