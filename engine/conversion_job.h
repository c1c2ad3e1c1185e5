#pragma once

#include <filesystem>

#include "conversion_types.h"
#include "output_location.h"

namespace korvalt {

// Converts one file by its content to the other format at the location the
// choices give. Errors pass through unchanged.
ConversionResult runConversion(const std::filesystem::path& source, const OutputChoices& choices,
                               const ProgressCallback& progress);

}  // namespace korvalt
