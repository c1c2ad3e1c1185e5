#pragma once
// How the two markers of a loop are named after it: "X Start" and "X End".

#include <string_view>

namespace korvalt {

inline constexpr std::string_view kStartSuffix = " Start";
inline constexpr std::string_view kEndSuffix = " End";

}  // namespace korvalt
