#pragma once
// The one buffer a file's converted pieces pass through on their way out.

#include <cstdint>
#include <span>
#include <vector>

namespace korvalt {

class PieceBuffer {
 public:
  // Room for pieces of up to capacity bytes, zero-filled, allocated once.
  explicit PieceBuffer(std::uint64_t capacity);

  // length bytes (at most the capacity) for a piece that goes to the file at
  // fileOffset. The piece lies at the same offset within a memory page as
  // its place in the file within a file page, so the system's copy into the
  // file runs on equally aligned addresses; a header of odd length (44 bytes
  // for WAV) otherwise slows that copy down by a third.
  std::span<std::uint8_t> place(std::uint64_t fileOffset, std::uint64_t length);

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t capacity_;
};

}  // namespace korvalt
