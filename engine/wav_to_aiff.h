#pragma once

#include <filesystem>

#include "conversion_types.h"
#include "output_file.h"

namespace korvalt {

// Converts a WAV file into a plain AIFF file at output (a path: exactly
// there); the result names where it went.
ConversionResult convertWavToAiff(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress);
// namesAndText: see mapWavMetadata.
ConversionResult convertWavToAiffWithText(const std::filesystem::path& source, const OutputTarget& output,
                                          const ProgressCallback& progress, NamesAndText namesAndText);

}  // namespace korvalt
