// Any bytes through a whole conversion with extra formats chosen, in the
// direction the first bytes say. A written file must read back with the
// source's channels and encoding, floating point only from floating point,
// and floating-point samples must come back as the source's bytes reordered.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/aiff_format.h"
#include "engine/aiff_to_wav.h"
#include "engine/wav_format.h"
#include "engine/wav_to_aiff.h"
#include "fuzz/fuzz_conversion.h"

namespace {

using namespace korvalt;

// The samples of n bytes each at a and b hold the same bytes in reverse
// order, or in the same order when same is true.
bool sameSamples(ByteView a, std::uint64_t atA, ByteView b, std::uint64_t atB, std::uint64_t bytes, int n, bool same) {
  const auto size = static_cast<std::uint64_t>(n);
  for (std::uint64_t s = 0; s + size <= bytes; s += size) {
    for (std::uint64_t k = 0; k < size; ++k) {
      if (a.u8(atA + s + k) != b.u8(atB + s + (same ? k : size - 1 - k))) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::require;
  auto& bench = fuzz::bench();
  bench.load(data, size);
  const ByteView in(data, size);
  const bool aiff = size >= 4 && in.fourCC(0) == "FORM";
  const auto output = bench.output(aiff ? "out.wav" : "out.aif");
  const ConversionOptions options{.namesAndText = size % 2 == 1 ? NamesAndText::kept : NamesAndText::dropped,
                                  .extraFormats = ExtraFormats::read};
  const auto convert = [&](const auto& source, const auto& target, const auto& progress) {
    return aiff ? convertAiffToWav(source, target, progress, options)
                : convertWavToAiff(source, target, progress, options);
  };
  if (!bench.run(output, convert)) {
    bench.clear();
    return 0;
  }
  const MappedFile written(output);
  if (aiff) {
    const AiffInfo source = readAiffWith(in, ExtraFormats::read);
    const WavInfo wav = readWavWith(written.view(), ExtraFormats::read);
    require(wav.channels == source.channels, "the channels stay");
    require(wav.floatingPoint == source.floatingPoint, "floating point stays floating point");
    if (source.floatingPoint) {
      require(wav.bitsPerSample == source.sampleSize, "the float size stays");
      require(sameSamples(in, static_cast<std::uint64_t>(source.soundDataOffset), written.view(),
                          static_cast<std::uint64_t>(wav.dataOffset), static_cast<std::uint64_t>(wav.dataLength),
                          static_cast<int>(wav.bytesPerSample), false),
              "float samples are only reordered");
    }
  } else {
    // WAV takes any 32-bit rate, the AIFF reader none from 4 GHz on.
    const WavInfo source = readWavWith(in, ExtraFormats::read);
    if (source.sampleRate < 4000000000u) {
      const AiffInfo out = readAiffWith(written.view(), ExtraFormats::read);
      require(out.channels == source.channels, "the channels stay");
      require(out.floatingPoint == source.floatingPoint, "floating point stays floating point");
      require(out.aifc == source.floatingPoint, "AIFF-C for floating point only");
      if (source.floatingPoint) {
        require(out.sampleSize == source.bitsPerSample, "the float size stays");
        require(sameSamples(in, static_cast<std::uint64_t>(source.dataOffset), written.view(),
                            static_cast<std::uint64_t>(out.soundDataOffset),
                            static_cast<std::uint64_t>(out.soundDataLength), static_cast<int>(source.bytesPerSample),
                            source.byteOrder == ByteOrder::bigEndian),
                "float samples are only reordered");
      }
    }
  }
  bench.clear();
  return 0;
}
