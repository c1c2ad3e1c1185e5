/*
 * Appends little-endian numbers and whole RIFF chunks to a byte buffer. Both checks of appendChunk
 * run before its first write, so a refused chunk leaves the buffer as it was.
 */
#include "wav_chunk_writer.h"

#include <stdexcept>

namespace korvalt {

void appendU16LE(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32LE(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
  }
}

void appendChunk(Bytes& out, std::string_view id, const Bytes& data) {
  if (id.size() != 4) {
    throw std::invalid_argument("chunk id must be four characters");
  }
  if (data.size() > UINT32_MAX) {
    throw std::length_error("chunk data too large for a RIFF chunk");
  }
  out.insert(out.end(), id.begin(), id.end());
  appendU32LE(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The pad byte keeps the chunk's length even and is not counted in the stored size: 5 data bytes
  // store 5 and take 14 in all.
  if (data.size() % 2 != 0) {
    out.push_back(0);
  }
}

}  // namespace korvalt
