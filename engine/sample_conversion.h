#pragma once
// The sample loops of both directions. Bytes are only reordered, dropped or
// have their top bit flipped; no value is rescaled.

#include <cstdint>
#include <span>

namespace korvalt {

// WAV to AIFF: each little-endian sample of inBytes becomes its outBytes most
// significant bytes, most significant first (1 <= outBytes <= inBytes <= 4,
// or 8-byte samples whole).
// 1-byte samples turn from offset binary into two's complement (XOR 0x80).
// in must hold samples × inBytes bytes, out samples × outBytes.
void convertWavSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                       int inBytes, int outBytes);

// WAV to AIFF for samples that sit in the low-order bytes of their
// containers: each sample's outBytes least significant bytes, most
// significant first (2 <= outBytes < inBytes <= 4).
void convertWavLowOrderSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                               int inBytes, int outBytes);

// True when the droppedBytes least significant bytes of every little-endian
// sample of inBytes are zero: taking the high bytes loses nothing.
bool lowBytesAreZero(std::span<const std::uint8_t> in, std::uint64_t samples, int inBytes, int droppedBytes);

// AIFF to WAV: samples of bytesPerSample (1 to 4, or 8) reversed, or copied when the
// source is already little-endian ("sowt"); 1-byte samples turn from two's
// complement into offset binary (XOR 0x80) either way.
void convertAiffSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                        int bytesPerSample, bool littleEndian);

// RIFX (big-endian WAV) to AIFF: each sample of inBytes becomes its outBytes
// most significant bytes, its first ones (1 <= outBytes <= inBytes <= 4, or
// 8-byte samples whole); 1-byte samples turn from offset binary into two's
// complement (XOR 0x80).
void convertBigEndianWavSamples(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                                int inBytes, int outBytes);

// True when the droppedBytes least significant bytes of every big-endian
// sample of inBytes are zero.
bool bigEndianLowBytesAreZero(std::span<const std::uint8_t> in, std::uint64_t samples, int inBytes, int droppedBytes);

// The same results byte by byte, without the specialised loops: the
// reference the fast loops are checked against.
void convertWavSamplesPlain(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                            int inBytes, int outBytes);
void convertAiffSamplesPlain(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t samples,
                             int bytesPerSample, bool littleEndian);

}  // namespace korvalt
