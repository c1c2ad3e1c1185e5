#pragma once
// Paths and UTF-8 text: the one place where a path's name becomes text and
// text becomes a path. A path holds the system's own form (bytes on Linux
// and macOS, UTF-16 on Windows); text inside the program is UTF-8 on every
// system, whatever the C library's locale says.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvalt {

inline std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path textPath(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace korvalt
