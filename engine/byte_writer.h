#pragma once
// The one way file bytes are built in memory: integers in the container's
// byte order, codes, counted strings and whole chunks.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/byte_order.h"

namespace korvalt {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
 public:
  explicit ByteWriter(ByteOrder order) : order_(order) {}

  ByteWriter& u8(std::uint8_t value);
  ByteWriter& u16(std::uint16_t value);
  ByteWriter& u32(std::uint32_t value);
  ByteWriter& u64(std::uint64_t value);
  // The characters as they are, for four-character codes.
  ByteWriter& code(std::string_view text);
  ByteWriter& raw(std::span<const std::uint8_t> bytes);
  ByteWriter& zeros(std::size_t count);
  // A counted string as IFF stores it: a count byte and at most 255 bytes of
  // text, padded to an even length together.
  ByteWriter& countedString(std::string_view text);
  // Four-character id, the size of data in this byte order, data, and a pad
  // byte when the size is odd (the pad byte is not part of the declared size).
  // id must be four characters; data must be smaller than 4 GiB.
  ByteWriter& chunk(std::string_view id, std::span<const std::uint8_t> data);

  // Sets room aside for this many bytes in all, so that a long text is not
  // copied as the bytes grow.
  ByteWriter& reserve(std::uint64_t total) {
    bytes_.reserve(static_cast<std::size_t>(total));
    return *this;
  }

  std::uint64_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  ByteOrder order_;
  Bytes bytes_;
};

}  // namespace korvalt
