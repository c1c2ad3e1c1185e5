/*
 * Counts the spare bytes of a container, then scans the samples for a single padding pattern above
 * the low-order bytes that holds throughout.
 */
#include "engine/sample_layout.h"

#include <stdexcept>

namespace korvalt {

int droppedBytesOf(int containerBytes, std::int64_t significantBits) {
  // Bits round up to whole bytes: 20 bits in a 4-byte container take 3 and leave 1.
  return containerBytes - static_cast<int>((significantBits + 7) / 8);
}

SampleBits whereSetLowBitsSit(std::span<const std::uint8_t> in, std::uint64_t samples, int containerBytes,
                              std::int64_t significantBits) {
  const int dropped = droppedBytesOf(containerBytes, significantBits);
  if (containerBytes < 1 || containerBytes > 4 || dropped < 1 || dropped >= containerBytes) {
    throw std::invalid_argument("whereSetLowBitsSit: no bytes dropped");
  }
  const auto size = static_cast<std::uint64_t>(containerBytes);
  // Dividing here avoids samples * size, which could overflow and let a short input pass.
  if (in.size() / size < samples) throw std::invalid_argument("whereSetLowBitsSit: input too short");
  const auto kept = static_cast<std::uint64_t>(containerBytes - dropped);
  if (kept < 2) return SampleBits::whole;

  // Mixing sign-extended and zero-padded negative samples clears both flags; with zero samples
  // both stay true, giving lowOrder.
  bool signExtended = true;
  bool zeroPadded = true;
  const std::uint8_t* sample = in.data();
  for (std::uint64_t s = 0; s < samples && (signExtended || zeroPadded); ++s, sample += size) {
    const std::uint8_t sign = (sample[kept - 1] & 0x80) != 0 ? 0xFF : 0x00;
    for (std::uint64_t k = kept; k < size; ++k) {
      signExtended = signExtended && sample[k] == sign;
      zeroPadded = zeroPadded && sample[k] == 0;
    }
  }
  return signExtended || zeroPadded ? SampleBits::lowOrder : SampleBits::whole;
}

}  // namespace korvalt
