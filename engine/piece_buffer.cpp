#include "engine/piece_buffer.h"

#include <stdexcept>

namespace korvalt {

namespace {

constexpr std::uint64_t kPage = 4096;

}  // namespace

// One page to align the start to a page, one for the offset within a page.
PieceBuffer::PieceBuffer(std::uint64_t capacity)
    : bytes_(static_cast<std::size_t>(capacity + 2 * kPage)), capacity_(capacity) {}

std::span<std::uint8_t> PieceBuffer::place(std::uint64_t fileOffset, std::uint64_t length) {
  if (length > capacity_) throw std::length_error("piece larger than its buffer");
  const auto address = reinterpret_cast<std::uintptr_t>(bytes_.data());
  const std::uint64_t toPage = (kPage - address % kPage) % kPage;
  return {bytes_.data() + toPage + fileOffset % kPage, static_cast<std::size_t>(length)};
}

}  // namespace korvalt
