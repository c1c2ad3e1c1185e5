#pragma once

#include <filesystem>

#include "conversion_types.h"

namespace korvalt {

// Converts an AIFF or AIFF-C file into a WAV file at exactly output.
ConversionResult convertAiffToWav(const std::filesystem::path& source, const std::filesystem::path& output,
                                  const ProgressCallback& progress);
// keepNamesAndText: see mapAiffMetadata.
ConversionResult convertAiffToWavWithText(const std::filesystem::path& source, const std::filesystem::path& output,
                                          const ProgressCallback& progress, bool keepNamesAndText);

}  // namespace korvalt
