#pragma once
// The MD5 message digest (RFC 1321), fed in pieces of any length.

#include <array>
#include <cstdint>
#include <span>

namespace korvalt {

class Md5 {
 public:
  Md5();
  void update(std::span<const std::uint8_t> bytes);
  // The digest of everything given; the object is done with after it.
  std::array<std::uint8_t, 16> finish();

 private:
  void block(const std::uint8_t* data);

  std::array<std::uint32_t, 4> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::uint64_t length_ = 0;  // bytes given so far
};

}  // namespace korvalt
