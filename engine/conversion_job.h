#pragma once

#include <filesystem>

#include "wav_to_aiff.h"

namespace korvalt {

// Converts one file by its content to the other format at the location the
// two choices give. Errors pass through unchanged.
ConversionResult runConversion(const std::filesystem::path& source, bool useSubfolder, bool overwrite,
                               const ProgressCallback& progress);

}  // namespace korvalt
