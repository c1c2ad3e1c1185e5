// Any bytes through a whole AIFF-to-WAV conversion. A written file must read
// back as WAV with the source's channels and bits and the frames it used,
// and with names and text only when they were kept.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/aiff_format.h"
#include "engine/aiff_to_wav.h"
#include "fuzz/fuzz_conversion.h"
#include "text/text_encoding.h"
#include "engine/wav_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalt;
  using fuzz::require;
  auto& bench = fuzz::bench();
  bench.load(data, size);
  const auto output = bench.output("out.wav");
  // Odd sizes keep names and text, even ones drop them.
  const NamesAndText namesAndText = size % 2 == 1 ? NamesAndText::kept : NamesAndText::dropped;
  const auto convert = [namesAndText](const auto& source, const auto& target, const auto& progress) {
    return convertAiffToWav(source, target, progress, {.namesAndText = namesAndText});
  };
  if (bench.run(output, convert)) {
    const AiffInfo source = readAiff(ByteView(data, size));
    const MappedFile written(output);
    const WavInfo wav = readWav(written.view());
    const std::int64_t bytesPerSample = (source.sampleSize + 7) / 8;
    const std::int64_t framesPresent = source.soundDataLength / (source.channels * bytesPerSample);
    // An SSND size never set leaves a frame count of 0 unset too.
    const bool framesUnset = source.soundSizeUnset && source.sampleFrames == 0;
    const std::int64_t frames = framesUnset ? framesPresent : std::min(framesPresent, source.sampleFrames);
    require(wav.channels == source.channels, "the channels stay");
    require(wav.bytesPerSample == bytesPerSample, "the container fits the sample size");
    require(wav.bitsPerSample == source.sampleSize, "the significant bits stay");
    require(wav.dataLength == frames * source.channels * bytesPerSample, "the frames used are written");
    require(wav.otherChunks.empty(), "nothing written that the reader steps over");
    require(namesAndText == NamesAndText::kept || (wav.labels.empty() && wav.infoTexts.empty()), "no names or text unless kept");
    for (const CueText& label : wav.labels) require(isValidUtf8(label.text), "labels are UTF-8");
    for (const InfoText& text : wav.infoTexts) {
      require(isValidUtf8(text.text), "texts are UTF-8");
      // No junk reached INFO: leaving junk out changes nothing.
      require(readAiffText(text.text).text == text.text, "texts hold no control characters but tab and line breaks");
    }
  }
  bench.clear();
  return 0;
}
