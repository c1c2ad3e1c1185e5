#pragma once

#include <filesystem>

#include "engine/conversion_options.h"
#include "engine/conversion_types.h"
#include "engine/mapped_file.h"
#include "engine/output_file.h"
#include "engine/wav_format.h"

namespace korvalt {

// Converts a WAV file into a plain AIFF file at output (a path: exactly
// there); the result names where it went. options: see mapWavMetadata.
ConversionResult convertWavToAiff(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress, const ConversionOptions& options = {});

// What converting the mapped WAV file would carry and report; fails as the
// conversion would before writing anything. Reads all samples when they sit
// in larger containers, to find out where their bits are.
ConversionPreview previewWavToAiff(const MappedFile& mapped, const ConversionOptions& options);
// The same of the mapped file as already read into info.
ConversionPreview previewWavToAiff(const MappedFile& mapped, const WavInfo& info, const ConversionOptions& options);

}  // namespace korvalt
