#pragma once

#include <filesystem>

#include "byte_view.h"
#include "conversion_types.h"
#include "mapped_file.h"
#include "output_file.h"

namespace korvalt {

// Converts an AIFF or AIFF-C file into a WAV file at output (a path: exactly
// there); the result names where it went.
ConversionResult convertAiffToWav(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress);
// namesAndText: see mapAiffMetadata.
ConversionResult convertAiffToWavWithText(const std::filesystem::path& source, const OutputTarget& output,
                                          const ProgressCallback& progress, NamesAndText namesAndText);

// What converting the mapped AIFF file would carry and report; fails as the
// conversion would before writing anything.
ConversionPreview previewAiffToWav(const MappedFile& mapped, NamesAndText namesAndText);

// What converting the AIFF file's bytes would carry and report; fails as the
// conversion would before writing anything.
ConversionPreview previewAiffToWav(ByteView file, NamesAndText namesAndText);

}  // namespace korvalt
