/*
 * Appends integers, text and whole chunks to the end of one byte vector. A wider integer is split
 * into two halves that pass through the next narrower method, so order_ is applied at each width
 * and u8 stores the final bytes. The methods return the writer itself, so chained calls land in
 * the order they are written.
 */
#include "engine/byte_writer.h"

#include <algorithm>
#include <stdexcept>

namespace korvalt {

namespace {

constexpr std::size_t kMaxCountedBytes = 255;

}  // namespace

ByteWriter& ByteWriter::u8(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t value) {
  const auto high = static_cast<std::uint8_t>(value >> 8);
  const auto low = static_cast<std::uint8_t>(value & 0xFFu);
  if (order_ == ByteOrder::bigEndian) return u8(high).u8(low);
  return u8(low).u8(high);
}

ByteWriter& ByteWriter::u32(std::uint32_t value) {
  const auto high = static_cast<std::uint16_t>(value >> 16);
  const auto low = static_cast<std::uint16_t>(value & 0xFFFFu);
  if (order_ == ByteOrder::bigEndian) return u16(high).u16(low);
  // Little-endian 0x11223344 becomes u16(0x3344), then u16(0x1122), giving 44 33 22 11.
  return u16(low).u16(high);
}

ByteWriter& ByteWriter::u64(std::uint64_t value) {
  const auto high = static_cast<std::uint32_t>(value >> 32);
  const auto low = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
  if (order_ == ByteOrder::bigEndian) return u32(high).u32(low);
  return u32(low).u32(high);
}

ByteWriter& ByteWriter::code(std::string_view text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

ByteWriter& ByteWriter::raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteWriter& ByteWriter::zeros(std::size_t count) {
  bytes_.insert(bytes_.end(), count, 0);
  return *this;
}

ByteWriter& ByteWriter::countedString(std::string_view text) {
  const std::size_t count = std::min(text.size(), kMaxCountedBytes);
  u8(static_cast<std::uint8_t>(count));
  code(text.substr(0, count));
  // The count byte makes an even count odd in total: "ab" takes 1 + 2 + 1 bytes, "abc" takes 1 +
  // 3.
  if (count % 2 == 0) u8(0);
  return *this;
}

ByteWriter& ByteWriter::chunk(std::string_view id, std::span<const std::uint8_t> data) {
  // Both checks come before the first append, so a refused chunk leaves the bytes unchanged.
  if (id.size() != 4) throw std::invalid_argument("chunk id must be four characters");
  if (data.size() > UINT32_MAX) throw std::length_error("chunk data too large for a 32-bit size");
  code(id).u32(static_cast<std::uint32_t>(data.size())).raw(data);
  if (data.size() % 2 != 0) u8(0);
  return *this;
}

}  // namespace korvalt
