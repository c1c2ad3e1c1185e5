#include "engine/sample_conversion.h"

#include <cstring>
#include <stdexcept>

// The fast loops are written so that the compiler vectorizes them. On x86-64
// an AVX2 copy is built beside the baseline one and picked at run time:
// SSE2 has no byte shuffle, and 4-byte samples want one to run at memory speed.
// ELF systems pick at load time (target_clones, through ifunc); elsewhere
// (Windows, macOS) and under ThreadSanitizer, whose instrumented ifunc
// resolver would run before its runtime is set up, the first call asks the
// CPU once.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVALT_NO_IFUNC 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KORVALT_NO_IFUNC 1
#endif
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones) && defined(__ELF__) && !defined(KORVALT_NO_IFUNC)
#define KORVALT_VECTOR_LOOP(name, ...) \
  __attribute__((target_clones("avx2", "default"))) void name(const Byte* __restrict in, Byte* __restrict out, Count n) __VA_ARGS__
#elif __has_attribute(target) && __has_builtin(__builtin_cpu_supports)
#define KORVALT_VECTOR_LOOP(name, ...)                                                                      \
  __attribute__((target("avx2"))) void name##Avx2(const Byte* __restrict in, Byte* __restrict out, Count n) \
      __VA_ARGS__                                                                                          \
  void name##Default(const Byte* __restrict in, Byte* __restrict out, Count n) __VA_ARGS__                 \
  void name(const Byte* __restrict in, Byte* __restrict out, Count n) {                                    \
    static const bool avx2 = __builtin_cpu_supports("avx2");                                              \
    if (avx2) {                                                                                           \
      name##Avx2(in, out, n);                                                                             \
    } else {                                                                                              \
      name##Default(in, out, n);                                                                          \
    }                                                                                                     \
  }
#endif
#endif
#ifndef KORVALT_VECTOR_LOOP
#define KORVALT_VECTOR_LOOP(name, ...) void name(const Byte* __restrict in, Byte* __restrict out, Count n) __VA_ARGS__
#endif

// A byte shuffle for 3-byte samples where the CPU has one (SSSE3 and later).
#if defined(__x86_64__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector) && __has_builtin(__builtin_cpu_supports)
#define KORVALT_SHUFFLE_24 1
#endif
#endif
#ifndef KORVALT_SHUFFLE_24
#define KORVALT_SHUFFLE_24 0
#endif

namespace korvalt {

namespace {

using Byte = std::uint8_t;
using Count = std::size_t;

void checkSizes(std::span<const Byte> in, std::span<Byte> out, std::uint64_t samples, int inBytes, int outBytes) {
  // 8-byte samples (64-bit floating point) are only reordered, never cut.
  const bool wide = inBytes == 8 && outBytes == 8;
  if (!wide && (inBytes < 1 || inBytes > 4 || outBytes < 1 || outBytes > inBytes)) {
    throw std::invalid_argument("sample conversion: unsupported sample sizes");
  }
  if (samples > in.size() / static_cast<std::uint64_t>(inBytes) ||
      samples > out.size() / static_cast<std::uint64_t>(outBytes)) {
    throw std::out_of_range("sample conversion: buffer too small for the samples");
  }
}

KORVALT_VECTOR_LOOP(flipTopBit8, {
  for (Count i = 0; i < n; ++i) out[i] = static_cast<Byte>(in[i] ^ 0x80u);
})

KORVALT_VECTOR_LOOP(swap16, {
  for (Count i = 0; i < n; ++i) {
    out[2 * i] = in[2 * i + 1];
    out[2 * i + 1] = in[2 * i];
  }
})

KORVALT_VECTOR_LOOP(reverse24Loop, {
  for (Count i = 0; i < n; ++i) {
    out[3 * i] = in[3 * i + 2];
    out[3 * i + 1] = in[3 * i + 1];
    out[3 * i + 2] = in[3 * i];
  }
})

#if KORVALT_SHUFFLE_24
// Compilers turn the 3-byte stride into many shuffles; one byte shuffle per
// five samples is about half as costly. Each step stores 16 bytes but keeps
// 15: the last byte is garbage that the next step or the tail overwrites.
using Vector16 = Byte __attribute__((vector_size(16)));

__attribute__((target("ssse3"))) void reverse24Shuffle(const Byte* __restrict in, Byte* __restrict out, Count n) {
  // Loads and stores of 16 bytes need 16 bytes on both sides: six samples.
  while (n >= 6) {
    Vector16 v;
    std::memcpy(&v, in, sizeof v);
    v = __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::memcpy(out, &v, sizeof v);
    in += 15;
    out += 15;
    n -= 5;
  }
  reverse24Loop(in, out, n);
}

void reverse24(const Byte* __restrict in, Byte* __restrict out, Count n) {
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) {
    reverse24Shuffle(in, out, n);
  } else {
    reverse24Loop(in, out, n);
  }
}
#else
void reverse24(const Byte* __restrict in, Byte* __restrict out, Count n) { reverse24Loop(in, out, n); }
#endif

KORVALT_VECTOR_LOOP(swap32, {
  for (Count i = 0; i < n; ++i) {
    out[4 * i] = in[4 * i + 3];
    out[4 * i + 1] = in[4 * i + 2];
    out[4 * i + 2] = in[4 * i + 1];
    out[4 * i + 3] = in[4 * i];
  }
})

KORVALT_VECTOR_LOOP(swap64, {
  for (Count i = 0; i < n; ++i) {
    for (Count k = 0; k < 8; ++k) out[8 * i + k] = in[8 * i + 7 - k];
  }
})

// 24 significant bits in a 4-byte container: the low byte carries nothing.
KORVALT_VECTOR_LOOP(high24Of32, {
  for (Count i = 0; i < n; ++i) {
    out[3 * i] = in[4 * i + 3];
    out[3 * i + 1] = in[4 * i + 2];
    out[3 * i + 2] = in[4 * i + 1];
  }
})

// The OR of n 64-bit words, into the 8 bytes of out.
KORVALT_VECTOR_LOOP(orOfWords, {
  std::uint64_t seen = 0;
  for (Count i = 0; i < n; ++i) {
    std::uint64_t word;
    std::memcpy(&word, in + 8 * i, sizeof word);
    seen |= word;
  }
  std::memcpy(out, &seen, sizeof seen);
})

}  // namespace

void convertWavSamplesPlain(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                            int inBytes, int outBytes) {
  checkSizes(in, out, samples, inBytes, outBytes);
  const auto inSize = static_cast<Count>(inBytes);
  const auto outSize = static_cast<Count>(outBytes);
  const Byte flip = inBytes == 1 ? 0x80 : 0x00;
  for (Count s = 0; s < samples; ++s) {
    for (Count k = 0; k < outSize; ++k) {
      out[s * outSize + k] = static_cast<Byte>(in[s * inSize + inSize - 1 - k] ^ flip);
    }
  }
}

void convertAiffSamplesPlain(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                             int bytesPerSample, bool littleEndian) {
  checkSizes(in, out, samples, bytesPerSample, bytesPerSample);
  const auto size = static_cast<Count>(bytesPerSample);
  const Byte flip = bytesPerSample == 1 ? 0x80 : 0x00;
  for (Count s = 0; s < samples; ++s) {
    const Count o = s * size;
    for (Count b = 0; b < size; ++b) {
      const Byte value = littleEndian ? in[o + b] : in[o + size - 1 - b];
      out[o + b] = static_cast<Byte>(value ^ flip);
    }
  }
}

void convertWavSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                       int inBytes, int outBytes) {
  checkSizes(in, out, samples, inBytes, outBytes);
  const auto n = static_cast<Count>(samples);
  const Byte* src = in.data();
  Byte* dst = out.data();
  switch (inBytes * 10 + outBytes) {
    case 11: flipTopBit8(src, dst, n); return;
    case 22: swap16(src, dst, n); return;
    case 33: reverse24(src, dst, n); return;
    case 44: swap32(src, dst, n); return;
    case 43: high24Of32(src, dst, n); return;
    case 88: swap64(src, dst, n); return;
    default: convertWavSamplesPlain(in, out, samples, inBytes, outBytes); return;
  }
}

void convertAiffSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                        int bytesPerSample, bool littleEndian) {
  checkSizes(in, out, samples, bytesPerSample, bytesPerSample);
  const auto n = static_cast<Count>(samples);
  const Byte* src = in.data();
  Byte* dst = out.data();
  if (bytesPerSample == 1) {
    flipTopBit8(src, dst, n);
  } else if (littleEndian) {
    if (n != 0) std::memcpy(dst, src, n * static_cast<Count>(bytesPerSample));
  } else if (bytesPerSample == 2) {
    swap16(src, dst, n);
  } else if (bytesPerSample == 3) {
    reverse24(src, dst, n);
  } else if (bytesPerSample == 4) {
    swap32(src, dst, n);
  } else {
    swap64(src, dst, n);
  }
}

void convertWavLowOrderSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                               int inBytes, int outBytes) {
  checkSizes(in, out, samples, inBytes, outBytes);
  const auto inSize = static_cast<Count>(inBytes);
  const auto outSize = static_cast<Count>(outBytes);
  for (Count s = 0; s < samples; ++s) {
    for (Count k = 0; k < outSize; ++k) out[s * outSize + k] = in[s * inSize + outSize - 1 - k];
  }
}

void convertBigEndianWavSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                                int inBytes, int outBytes) {
  checkSizes(in, out, samples, inBytes, outBytes);
  const auto n = static_cast<Count>(samples);
  if (inBytes == 1) {
    flipTopBit8(in.data(), out.data(), n);
    return;
  }
  const auto inSize = static_cast<Count>(inBytes);
  const auto outSize = static_cast<Count>(outBytes);
  if (inSize == outSize) {
    if (n != 0) std::memcpy(out.data(), in.data(), n * inSize);
    return;
  }
  for (Count s = 0; s < n; ++s) std::memcpy(out.data() + s * outSize, in.data() + s * inSize, outSize);
}

bool bigEndianLowBytesAreZero(std::span<const std::uint8_t> in, std::uint64_t samples, int inBytes, int droppedBytes) {
  const auto size = static_cast<Count>(inBytes);
  const auto dropped = static_cast<Count>(droppedBytes);
  if (in.size() < samples * size) throw std::invalid_argument("bigEndianLowBytesAreZero: input too short");
  Byte seen = 0;
  for (Count s = 0; s < samples; ++s) {
    for (Count k = size - dropped; k < size; ++k) seen |= in[s * size + k];
  }
  return seen == 0;
}

bool lowBytesAreZero(std::span<const std::uint8_t> in, std::uint64_t samples, int inBytes, int droppedBytes) {
  const auto size = static_cast<Count>(inBytes);
  const auto dropped = static_cast<Count>(droppedBytes);
  if (in.size() < samples * size) throw std::invalid_argument("lowBytesAreZero: input too short");
  const Byte* p = in.data();
  Count s = 0;
  if (size == 4) {
    // Two samples to a 64-bit word, their low bytes in the same places in
    // every word: OR all words, look at those places once. Only an OR per
    // word, so it costs little beside the conversion.
    Byte orBytes[sizeof(std::uint64_t)];
    orOfWords(p, orBytes, samples / 2);
    s = samples - samples % 2;
    std::uint64_t seen;
    std::memcpy(&seen, orBytes, sizeof seen);
    const std::uint64_t low = (std::uint64_t{1} << (8 * dropped)) - 1;
    if ((seen & (low | low << 32)) != 0) return false;
  }
  Byte rest = 0;
  for (; s < samples; ++s) {
    for (Count k = 0; k < dropped; ++k) rest |= p[s * size + k];
  }
  return rest == 0;
}

}  // namespace korvalt
