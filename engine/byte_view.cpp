#include "engine/byte_view.h"

#include <algorithm>
#include <cstring>

namespace korvalt {

namespace {

// A run is read to the end of its first 4 KiB, which the caller has already
// touched, before asking about holes: a short run needs no question, and a
// hole is not read (on tmpfs a read would fill it).
constexpr std::uint64_t kFirstLook = 4096;
// Pages read are given back after each stretch of this many bytes.
constexpr std::uint64_t kStretch = 1 << 20;
constexpr std::uint64_t kBlockBytes = 64;

// Zero bytes at p, at most n: whole blocks first, a word at a time, which
// the compiler turns into vector loads.
std::uint64_t leadingZeros(const std::uint8_t* p, std::uint64_t n) {
  std::uint64_t i = 0;
  for (; i + kBlockBytes <= n; i += kBlockBytes) {
    std::uint64_t any = 0;
    for (std::uint64_t k = 0; k < kBlockBytes; k += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + i + k, 8);
      any |= word;
    }
    if (any != 0) break;
  }
  while (i < n && p[i] == 0) ++i;
  return i;
}

}  // namespace

std::uint64_t ByteView::zeroRun(std::uint64_t offset) const {
  const std::uint8_t* start = load(offset, 0);
  const std::uint8_t* const end = data_ + size_;
  const std::uint8_t* at = start;
  const std::uint64_t toBoundary = kFirstLook - reinterpret_cast<std::uintptr_t>(at) % kFirstLook;
  std::uint64_t look = std::min<std::uint64_t>(toBoundary, static_cast<std::uint64_t>(end - at));
  while (look > 0) {
    const std::uint64_t zeros = leadingZeros(at, look);
    if (pages_ != nullptr) pages_->release(at, at + zeros);
    at += zeros;
    if (zeros < look) break;
    if (pages_ != nullptr) at = pages_->holeEnd(at, end);
    look = std::min<std::uint64_t>(kStretch, static_cast<std::uint64_t>(end - at));
  }
  return static_cast<std::uint64_t>(at - start);
}

}  // namespace korvalt
