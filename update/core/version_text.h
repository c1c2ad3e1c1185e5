#pragma once
// The small text operations of the version file: searching, reading a keyed
// value and turning version texts into comparable integers.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalt {

// 1-based position of needle in haystack at or after the 1-based start,
// ignoring case; 0 when there is none. Counts UTF-16 code units.
std::int64_t positionOf(std::u16string_view needle, std::u16string_view haystack, std::int64_t start);

// The value written after key in section: one separator character is
// skipped and the value runs to the next "$". Line breaks in the file are
// dropped, "#+#" becomes a line feed, the ends are trimmed.
std::u16string valueForKey(std::u16string_view key, std::u16string_view section);

// An optional sign and the ASCII digits after it; 0 when there are none or
// the value does not fit in 64 bits.
std::int64_t leadingInteger(std::u16string_view text);

// Version text as an integer, each dotted component padded to three digits:
// 1.2.3 gives 1002003. A larger number is a newer version.
std::int64_t versionNumber(std::u16string_view text);

}  // namespace korvalt
