#pragma once

#include <filesystem>
#include <functional>

#include "conversion_error.h"

namespace korvalt {

// Told the written fraction (0.0 to 1.0) of the current file's sample data.
using ProgressCallback = std::function<void(double)>;

// Converts a WAV file into a plain AIFF file at exactly output.
ConversionResult convertWavToAiff(const std::filesystem::path& source, const std::filesystem::path& output,
                                  const ProgressCallback& progress);

}  // namespace korvalt
