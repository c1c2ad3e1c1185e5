#pragma once
// Numbers as the texts show them.

#include <cstdint>
#include <string>

namespace korvalt {

// The count as the locale-aware "%ld" formatting prints it.
std::string localeNumber(std::int64_t count);

// Shortest decimal form that reads back as the same double; whole values end
// in ".0", infinity is "inf", not-a-number "nan".
std::string doubleText(double value);

}  // namespace korvalt
