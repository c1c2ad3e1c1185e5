#pragma once
// A hash for numbers read from a file (frames, cue ids): the identity hash
// of the standard library would let a file put every entry into one
// bucket. Mixed into 64 bits, such values can no longer be chosen.

#include <cstddef>
#include <cstdint>

namespace korvalt {

struct FileValueHash {
  std::size_t operator()(std::uint64_t value) const {
    std::uint64_t h = value;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
};

}  // namespace korvalt
