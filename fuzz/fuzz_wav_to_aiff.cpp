// Any bytes through a whole WAV-to-AIFF conversion. A written file must read
// back as AIFF with the source's channels, bits and complete frames, and
// with text chunks only when names and text were kept.

#include <cstddef>
#include <cstdint>

#include "engine/aiff_format.h"
#include "engine/wav_format.h"
#include "engine/wav_to_aiff.h"
#include "fuzz/fuzz_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalt;
  using fuzz::require;
  auto& bench = fuzz::bench();
  bench.load(data, size);
  const auto output = bench.output("out.aif");
  // Odd sizes keep names and text, even ones drop them.
  const NamesAndText namesAndText = size % 2 == 1 ? NamesAndText::kept : NamesAndText::dropped;
  const auto convert = [namesAndText](const auto& source, const auto& target, const auto& progress) {
    return convertWavToAiff(source, target, progress, {.namesAndText = namesAndText});
  };
  if (bench.run(output, convert)) {
    const WavInfo source = readWav(ByteView(data, size));
    // WAV takes any 32-bit rate, the AIFF reader none from 4 GHz on: such a
    // file is written but cannot be read back, as the formats' rules say.
    if (source.sampleRate >= 4000000000u) {
      bench.clear();
      return 0;
    }
    const MappedFile written(output);
    const AiffInfo aiff = readAiff(written.view());
    const std::int64_t frameBytes = source.channels * source.bytesPerSample;
    const std::int64_t frames = source.dataLength / frameBytes;
    // Bits set below the declared ones keep the whole container.
    const bool wholeContainer = aiff.sampleSize == 8 * source.bytesPerSample;
    const std::int64_t outBytes = (aiff.sampleSize + 7) / 8;
    require(aiff.channels == source.channels, "the channels stay");
    require(aiff.sampleSize == source.bitsPerSample || wholeContainer, "the significant bits stay");
    require(aiff.sampleFrames == frames, "every complete frame is declared");
    require(aiff.soundDataLength == frames * outBytes * source.channels, "every complete frame is written");
    require(!aiff.littleEndian, "plain AIFF");
    require(aiff.otherChunks.empty(), "nothing written that the reader steps over");
    require(namesAndText == NamesAndText::kept || aiff.texts.empty(), "no text chunks unless kept");
    for (const AiffMarker& marker : aiff.markers) require(marker.name.size() <= 3 * 255, "names fit a counted string");
  }
  bench.clear();
  return 0;
}
