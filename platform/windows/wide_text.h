#pragma once
// UTF-8 inside the program, UTF-16 at the Windows calls.

#include <string>
#include <string_view>

namespace korvalt::platform {

std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

}  // namespace korvalt::platform
