#pragma once
// Little-endian appenders for building RIFF chunk data in memory.

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvalt {

using Bytes = std::vector<std::uint8_t>;

void appendU16LE(Bytes& out, std::uint16_t value);
void appendU32LE(Bytes& out, std::uint32_t value);

// Four-character id, little-endian size of data, data, and a pad byte when the
// size is odd (the pad byte is not part of the declared size). id must be four
// characters; data must be smaller than 4 GiB.
void appendChunk(Bytes& out, std::string_view id, const Bytes& data);

}  // namespace korvalt
