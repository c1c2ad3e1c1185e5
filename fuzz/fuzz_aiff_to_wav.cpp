// Any bytes through a whole AIFF-to-WAV conversion. A written file must read
// back as WAV with the source's channels and bits and the frames it used.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "aiff_format.h"
#include "aiff_to_wav.h"
#include "fuzz_conversion.h"
#include "wav_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalt;
  using fuzz::require;
  auto& bench = fuzz::bench();
  bench.load(data, size);
  const auto output = bench.output("out.wav");
  if (bench.run(output, convertAiffToWav)) {
    const AiffInfo source = readAiff(ByteView(data, size));
    const MappedFile written(output);
    const WavInfo wav = readWav(written.view());
    const std::int64_t bytesPerSample = (source.sampleSize + 7) / 8;
    const std::int64_t frames =
        std::min(source.soundDataLength / (source.channels * bytesPerSample), source.sampleFrames);
    require(wav.channels == source.channels, "the channels stay");
    require(wav.bytesPerSample == bytesPerSample, "the container fits the sample size");
    require(wav.bitsPerSample == source.sampleSize, "the significant bits stay");
    require(wav.dataLength == frames * source.channels * bytesPerSample, "the frames used are written");
  }
  bench.clear();
  return 0;
}
