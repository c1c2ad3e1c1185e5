#pragma once
// Where the significant bits of WAV samples sit in containers larger than
// they need, and so which bytes of each container an AIFF output carries.

#include <cstdint>
#include <span>

namespace korvalt {

enum class SampleBits {
  high,      // the most significant bytes: the usual left-justified samples
  lowOrder,  // the least significant bytes; those above only repeat the sign or are zero
  whole,     // all of the container: it holds bits below the significant ones and above
};

// The low bytes of each container below its significant bits, which a
// left-justified reading drops.
int droppedBytesOf(int containerBytes, std::int64_t significantBits);

// Where the bits sit of samples whose dropped bytes hold bits, from every
// sample of in: in the low-order bytes when in every sample the bytes above
// them repeat its sign, or in every sample are zero (samples padded with
// zeros, not sign-extended); else in the whole container. Low-order bytes
// need two of them at least: a single byte's sign is not known.
SampleBits whereSetLowBitsSit(std::span<const std::uint8_t> in, std::uint64_t samples, int containerBytes,
                              std::int64_t significantBits);

}  // namespace korvalt
