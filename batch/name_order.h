#pragma once
// The order file managers show a folder's entries in: case-insensitive, with
// runs of digits compared by their value, so "take 2" comes before "take 10".

#include <string_view>

namespace korvalt {

// True when name a comes before name b. Letters are compared without regard
// to ASCII case, other bytes by their value (UTF-8 keeps code point order);
// names equal that way fall back to their bytes, so the order is total.
bool nameOrderLess(std::string_view a, std::string_view b);

}  // namespace korvalt
