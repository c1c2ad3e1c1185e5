#pragma once
// The one way file bytes are read: a read-only view with bounds-checked loads.
// Offsets and sizes are 64-bit; a load outside the view throws, so a reader
// that forgot a check fails loudly instead of reading past the buffer.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/byte_order.h"

namespace korvalt {

// What lies behind the bytes of a mapped file: where the file has holes,
// which read as zeros without being read, and pages that may be given back.
class MappedPages {
 public:
  // The end of the hole that at lies in, no further than end; at itself when
  // at lies in data or nothing is known.
  virtual const std::uint8_t* holeEnd(const std::uint8_t* at, const std::uint8_t* end) const = 0;
  // The whole pages between begin and end need not stay in memory; their
  // bytes stay readable.
  virtual void release(const std::uint8_t* begin, const std::uint8_t* end) const = 0;

 protected:
  ~MappedPages() = default;
};

class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::uint64_t size, const MappedPages* pages = nullptr)
      : data_(data), size_(size), pages_(pages) {}
  explicit ByteView(std::span<const std::uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

  std::uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when length bytes from offset lie inside the view.
  bool has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  std::uint8_t u8(std::uint64_t offset) const { return load(offset, 1)[0]; }
  std::int8_t s8(std::uint64_t offset) const { return static_cast<std::int8_t>(u8(offset)); }

  std::uint16_t u16le(std::uint64_t offset) const {
    const auto* p = load(offset, 2);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::uint16_t u16be(std::uint64_t offset) const {
    const auto* p = load(offset, 2);
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
  }
  std::int16_t s16be(std::uint64_t offset) const { return static_cast<std::int16_t>(u16be(offset)); }

  std::uint32_t u32le(std::uint64_t offset) const {
    const auto* p = load(offset, 4);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::uint32_t u32be(std::uint64_t offset) const {
    const auto* p = load(offset, 4);
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
  }
  std::uint16_t u16(std::uint64_t offset, ByteOrder order) const {
    return order == ByteOrder::bigEndian ? u16be(offset) : u16le(offset);
  }
  std::uint32_t u32(std::uint64_t offset, ByteOrder order) const {
    return order == ByteOrder::bigEndian ? u32be(offset) : u32le(offset);
  }
  std::uint64_t u64be(std::uint64_t offset) const {
    return (static_cast<std::uint64_t>(u32be(offset)) << 32) | u32be(offset + 4);
  }
  std::uint64_t u64le(std::uint64_t offset) const {
    return u32le(offset) | (static_cast<std::uint64_t>(u32le(offset + 4)) << 32);
  }

  // Four bytes as ASCII text; "????" when a byte is 0x80 or above, so such a
  // code matches no known identifier.
  std::string fourCC(std::uint64_t offset) const {
    const auto* p = load(offset, 4);
    for (int i = 0; i < 4; ++i) {
      if (p[i] >= 0x80) return "????";
    }
    return std::string(reinterpret_cast<const char*>(p), 4);
  }

  // The bytes from offset on, at most length of them (clamped to the view).
  ByteView sub(std::uint64_t offset, std::uint64_t length) const {
    if (offset > size_) throw std::out_of_range("ByteView::sub outside the view");
    const std::uint64_t available = size_ - offset;
    return ByteView(data_ + offset, length < available ? length : available, pages_);
  }

  // How many zero bytes follow from offset on, up to the end of the view. A
  // run of gigabytes is counted at memory speed, holes of a mapped file
  // without reading them, and the pages read are given back as it goes.
  std::uint64_t zeroRun(std::uint64_t offset) const;

  // Exactly length bytes from offset, for the sample loops.
  std::span<const std::uint8_t> bytes(std::uint64_t offset, std::uint64_t length) const {
    return {load(offset, length), static_cast<std::size_t>(length)};
  }

 private:
  const std::uint8_t* load(std::uint64_t offset, std::uint64_t length) const {
    if (!has(offset, length)) throw std::out_of_range("ByteView read outside the view");
    return data_ + offset;
  }

  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
  const MappedPages* pages_ = nullptr;
};

}  // namespace korvalt
