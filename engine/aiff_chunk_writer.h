#pragma once
// Big-endian appenders for building AIFF chunks in memory.

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvalt {

inline void appendU16BE(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

inline void appendU32BE(std::vector<std::uint8_t>& out, std::uint32_t value) {
  appendU16BE(out, static_cast<std::uint16_t>(value >> 16));
  appendU16BE(out, static_cast<std::uint16_t>(value));
}

inline void appendFourCC(std::vector<std::uint8_t>& out, std::string_view code) {
  out.insert(out.end(), code.begin(), code.end());
}

// Identifier, big-endian size of data, data, and a pad byte when the size is
// odd (the pad byte is not part of the declared size). data is smaller than
// 4 GiB: it is built in memory from a file's metadata.
inline void appendAiffChunk(std::vector<std::uint8_t>& out, std::string_view id,
                            const std::vector<std::uint8_t>& data) {
  appendFourCC(out, id);
  appendU32BE(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 == 1) out.push_back(0);
}

}  // namespace korvalt
