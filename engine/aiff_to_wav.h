#pragma once

#include <filesystem>

#include "conversion_types.h"
#include "output_file.h"

namespace korvalt {

// Converts an AIFF or AIFF-C file into a WAV file at output (a path: exactly
// there); the result names where it went.
ConversionResult convertAiffToWav(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress);
// namesAndText: see mapAiffMetadata.
ConversionResult convertAiffToWavWithText(const std::filesystem::path& source, const OutputTarget& output,
                                          const ProgressCallback& progress, NamesAndText namesAndText);

}  // namespace korvalt
