#pragma once

#include <filesystem>

#include "conversion_types.h"

namespace korvalt {

// Converts a WAV file into a plain AIFF file at exactly output.
ConversionResult convertWavToAiff(const std::filesystem::path& source, const std::filesystem::path& output,
                                  const ProgressCallback& progress);
// keepNamesAndText: see mapWavMetadata.
ConversionResult convertWavToAiffWithText(const std::filesystem::path& source, const std::filesystem::path& output,
                                          const ProgressCallback& progress, bool keepNamesAndText);

}  // namespace korvalt
