/*
 * Joins the AIFF reader's result to the WAV fitting by way of a Sound, and condenses the fitted
 * metadata into the figures for the summary line.
 */
#include "engine/aiff_to_wav_mapping.h"

#include "engine/aiff_sound.h"

namespace korvalt {

WavMetadata mapAiffMetadata(const AiffInfo& info, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                            std::vector<std::string>& warnings, const ConversionOptions& options) {
  return fitToWav(soundOf(info), framesUsed, wavSampleRate, warnings, options);
}

MetadataSummary summaryOf(const WavMetadata& metadata) {
  MetadataSummary summary;
  // Without an instrument the root key and cents stay unset here, though loops and cue points are
  // still counted.
  if (metadata.instrument) {
    summary.rootKey = metadata.instrument->unshiftedNote;
    summary.cents = metadata.instrument->fineTune;
  }
  if (metadata.sampler) summary.loops = static_cast<std::int64_t>(metadata.sampler->loops.size());
  summary.cuePoints = static_cast<std::int64_t>(metadata.cuePoints.size());
  return summary;
}

}  // namespace korvalt
