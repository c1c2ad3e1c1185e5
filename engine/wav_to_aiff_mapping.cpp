/*
 * Hands a WAV file's sound description to the AIFF fitting step, and condenses the fitted metadata
 * into the figures of a summary.
 */
#include "engine/wav_to_aiff_mapping.h"

#include "engine/wav_sound.h"

namespace korvalt {

AiffMetadata mapWavMetadata(const WavInfo& info, std::uint32_t frames, std::vector<std::string>& warnings,
                            const ConversionOptions& options) {
  return fitToAiff(soundOf(info), frames, warnings, options);
}

MetadataSummary summaryOf(const AiffMetadata& metadata) {
  MetadataSummary summary;
  // Without an instrument the root key and cents keep the defaults of MetadataSummary.
  if (metadata.instrument) {
    summary.rootKey = metadata.instrument->baseNote;
    summary.cents = metadata.instrument->detune;
  }
  summary.loops = static_cast<std::int64_t>(metadata.loops.size());
  summary.markers = static_cast<std::int64_t>(metadata.markers.size());
  return summary;
}

}  // namespace korvalt
