#pragma once
// AIFF markers and INST chunk as WAV `cue `, `smpl` and `inst` chunk data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "aiff_format.h"
#include "byte_writer.h"

namespace korvalt {

struct WavMetadata {
  std::optional<Bytes> smplData;  // present exactly when the source has INST
  std::optional<Bytes> instData;  // 7 bytes; present exactly when the source has INST
  std::optional<Bytes> cueData;   // present when at least one cue point is written
  // LIST chunk data of types adtl and INFO; only when names and text are kept.
  std::optional<Bytes> adtlData;
  std::optional<Bytes> infoData;
  std::optional<std::int64_t> rootKey;
  std::int64_t cents = 0;
  std::int64_t loopCount = 0;
  std::int64_t cuePointCount = 0;
};

// framesUsed: frames written to the WAV file; wavSampleRate at least 1.
// Appends its warnings. keepNamesAndText: marker names become cue labels
// (a marker "X End" after a marker "X" ends X's region, and a loop's names
// stay on the loop's cue id), the text chunks become INFO entries, and what
// the WAV file cannot hold is named in a warning.
WavMetadata mapAiffMetadata(const AiffInfo& info, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                            std::vector<std::string>& warnings, bool keepNamesAndText = false);

}  // namespace korvalt
