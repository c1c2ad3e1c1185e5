/*
 * Computes an MD5 digest over input that arrives in pieces. update() cuts the input into 64-byte
 * blocks, holding an incomplete one in pending_, and block() folds each full one into the four
 * words of state_. finish() sends the padding and the message length through update() too, so the
 * last block takes the same path as the data. length_ is both the message length and, modulo 64,
 * the fill level of pending_, so the two must change together.
 */
#include "engine/md5.h"

#include <algorithm>
#include <cstring>

namespace korvalt {

namespace {

// n must lie in 1 to 31, since shifting a 32-bit value by 32 is undefined; the steps below use 4
// to 23.
constexpr std::uint32_t rotate(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four rounds' functions.
constexpr std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
// Takes the bit of x where z has a one and the bit of y elsewhere, the same choice as f(z, x, y).
constexpr std::uint32_t g(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (z & (x ^ y)); }
constexpr std::uint32_t h(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t i(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// Round is a template argument, so the compiler knows each round's function and can inline it into
// the step.
template <std::uint32_t (*Round)(std::uint32_t, std::uint32_t, std::uint32_t)>
void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word, std::uint32_t sine,
          int shift) {
  // The sums rely on unsigned wrap-around, as MD5 adds modulo 2^32.
  a = b + rotate(a + Round(b, c, d) + word + sine, shift);
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

// data must point to 64 readable bytes; no alignment is needed, as they are read one by one.
void Md5::block(const std::uint8_t* data) {
  std::array<std::uint32_t, 16> m{};
  for (std::size_t n = 0; n < 16; ++n) {
    const std::uint8_t* p = data + 4 * n;
    // Puts the lowest byte first on any host: 01 02 03 04 gives 0x04030201. Each byte is widened
    // before its shift, as a promoted int could overflow at 24.
    m[n] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  }
  std::uint32_t a = state_[0];
  std::uint32_t b = state_[1];
  std::uint32_t c = state_[2];
  std::uint32_t d = state_[3];
  // The variables trade places in the calls instead of being moved: a, d, c and b are updated in
  // turn. This round takes the words in order.
  step<f>(a, b, c, d, m[0], 0xd76aa478, 7);
  step<f>(d, a, b, c, m[1], 0xe8c7b756, 12);
  step<f>(c, d, a, b, m[2], 0x242070db, 17);
  step<f>(b, c, d, a, m[3], 0xc1bdceee, 22);
  step<f>(a, b, c, d, m[4], 0xf57c0faf, 7);
  step<f>(d, a, b, c, m[5], 0x4787c62a, 12);
  step<f>(c, d, a, b, m[6], 0xa8304613, 17);
  step<f>(b, c, d, a, m[7], 0xfd469501, 22);
  step<f>(a, b, c, d, m[8], 0x698098d8, 7);
  step<f>(d, a, b, c, m[9], 0x8b44f7af, 12);
  step<f>(c, d, a, b, m[10], 0xffff5bb1, 17);
  step<f>(b, c, d, a, m[11], 0x895cd7be, 22);
  step<f>(a, b, c, d, m[12], 0x6b901122, 7);
  step<f>(d, a, b, c, m[13], 0xfd987193, 12);
  step<f>(c, d, a, b, m[14], 0xa679438e, 17);
  step<f>(b, c, d, a, m[15], 0x49b40821, 22);

  // The word index now starts at 1 and grows by 5 modulo 16: 1, 6, 11, 0.
  step<g>(a, b, c, d, m[1], 0xf61e2562, 5);
  step<g>(d, a, b, c, m[6], 0xc040b340, 9);
  step<g>(c, d, a, b, m[11], 0x265e5a51, 14);
  step<g>(b, c, d, a, m[0], 0xe9b6c7aa, 20);
  step<g>(a, b, c, d, m[5], 0xd62f105d, 5);
  step<g>(d, a, b, c, m[10], 0x02441453, 9);
  step<g>(c, d, a, b, m[15], 0xd8a1e681, 14);
  step<g>(b, c, d, a, m[4], 0xe7d3fbc8, 20);
  step<g>(a, b, c, d, m[9], 0x21e1cde6, 5);
  step<g>(d, a, b, c, m[14], 0xc33707d6, 9);
  step<g>(c, d, a, b, m[3], 0xf4d50d87, 14);
  step<g>(b, c, d, a, m[8], 0x455a14ed, 20);
  step<g>(a, b, c, d, m[13], 0xa9e3e905, 5);
  step<g>(d, a, b, c, m[2], 0xfcefa3f8, 9);
  step<g>(c, d, a, b, m[7], 0x676f02d9, 14);
  step<g>(b, c, d, a, m[12], 0x8d2a4c8a, 20);

  // Starts at word 5 and grows by 3 modulo 16.
  step<h>(a, b, c, d, m[5], 0xfffa3942, 4);
  step<h>(d, a, b, c, m[8], 0x8771f681, 11);
  step<h>(c, d, a, b, m[11], 0x6d9d6122, 16);
  step<h>(b, c, d, a, m[14], 0xfde5380c, 23);
  step<h>(a, b, c, d, m[1], 0xa4beea44, 4);
  step<h>(d, a, b, c, m[4], 0x4bdecfa9, 11);
  step<h>(c, d, a, b, m[7], 0xf6bb4b60, 16);
  step<h>(b, c, d, a, m[10], 0xbebfbc70, 23);
  step<h>(a, b, c, d, m[13], 0x289b7ec6, 4);
  step<h>(d, a, b, c, m[0], 0xeaa127fa, 11);
  step<h>(c, d, a, b, m[3], 0xd4ef3085, 16);
  step<h>(b, c, d, a, m[6], 0x04881d05, 23);
  step<h>(a, b, c, d, m[9], 0xd9d4d039, 4);
  step<h>(d, a, b, c, m[12], 0xe6db99e5, 11);
  step<h>(c, d, a, b, m[15], 0x1fa27cf8, 16);
  step<h>(b, c, d, a, m[2], 0xc4ac5665, 23);

  // Starts at word 0 and grows by 7 modulo 16.
  step<i>(a, b, c, d, m[0], 0xf4292244, 6);
  step<i>(d, a, b, c, m[7], 0x432aff97, 10);
  step<i>(c, d, a, b, m[14], 0xab9423a7, 15);
  step<i>(b, c, d, a, m[5], 0xfc93a039, 21);
  step<i>(a, b, c, d, m[12], 0x655b59c3, 6);
  step<i>(d, a, b, c, m[3], 0x8f0ccc92, 10);
  step<i>(c, d, a, b, m[10], 0xffeff47d, 15);
  step<i>(b, c, d, a, m[1], 0x85845dd1, 21);
  step<i>(a, b, c, d, m[8], 0x6fa87e4f, 6);
  step<i>(d, a, b, c, m[15], 0xfe2ce6e0, 10);
  step<i>(c, d, a, b, m[6], 0xa3014314, 15);
  step<i>(b, c, d, a, m[13], 0x4e0811a1, 21);
  step<i>(a, b, c, d, m[4], 0xf7537e82, 6);
  step<i>(d, a, b, c, m[11], 0xbd3af235, 10);
  step<i>(c, d, a, b, m[2], 0x2ad7d2bb, 15);
  step<i>(b, c, d, a, m[9], 0xeb86d391, 21);
  // The result is added to the old state, which therefore had to stay unchanged during the steps.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::update(std::span<const std::uint8_t> bytes) {
  // Must be taken before length_ grows, or it would no longer tell how much pending_ holds.
  std::size_t filled = static_cast<std::size_t>(length_ % 64);
  length_ += bytes.size();
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  if (filled != 0) {
    // With 60 bytes pending and 10 given, 4 complete the block and the other 6 start the next one.
    const std::size_t take = std::min(left, 64 - filled);
    std::memcpy(pending_.data() + filled, p, take);
    p += take;
    left -= take;
    filled += take;
    if (filled < 64) return;
    block(pending_.data());
  }
  for (; left >= 64; p += 64, left -= 64) block(p);
  // pending_ is empty or already hashed here, so the rest goes to its start.
  if (left != 0) std::memcpy(pending_.data(), p, left);
}

std::array<std::uint8_t, 16> Md5::finish() {
  // Taken before the padding goes through update(), which would count it as message.
  const std::uint64_t bits = length_ * 8;
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  const auto filled = static_cast<std::size_t>(length_ % 64);
  // Fills up to 56 bytes modulo 64, leaving 8 for the length, with at least one byte for the 0x80.
  // 55 pending bytes need 1, but 56 need 64, which with the length is the 72 bytes of tail.
  const std::size_t padding = (filled < 56 ? 56 : 120) - filled;
  for (std::size_t i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  // Ends exactly on a block boundary, so update() hashes everything and state_ is final.
  update(std::span<const std::uint8_t>(tail.data(), padding + 8));
  std::array<std::uint8_t, 16> digest{};
  for (std::size_t i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  return digest;
}

}  // namespace korvalt
