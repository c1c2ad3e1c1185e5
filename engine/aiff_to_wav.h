#pragma once

#include <filesystem>

#include "engine/aiff_format.h"
#include "engine/conversion_options.h"
#include "engine/conversion_types.h"
#include "engine/mapped_file.h"
#include "engine/output_file.h"

namespace korvalt {

// Converts an AIFF or AIFF-C file into a WAV file at output (a path: exactly
// there); the result names where it went. options: see mapAiffMetadata.
ConversionResult convertAiffToWav(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress, const ConversionOptions& options = {});

// What converting the mapped AIFF file would carry and report; fails as the
// conversion would before writing anything.
ConversionPreview previewAiffToWav(const MappedFile& mapped, const ConversionOptions& options);
// The same of a file already read into info.
ConversionPreview previewAiffToWav(const AiffInfo& info, const ConversionOptions& options);

}  // namespace korvalt
