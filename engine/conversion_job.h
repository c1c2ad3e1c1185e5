#pragma once

#include <filesystem>

#include "engine/conversion_options.h"
#include "engine/conversion_types.h"
#include "engine/file_identity.h"
#include "engine/mapped_file.h"
#include "engine/output_file.h"
#include "engine/output_location.h"
#include "engine/sound_format.h"

namespace korvalt {

// What converting the mapped file of the source format would carry and
// report; fails as the conversion would before writing anything.
ConversionPreview previewConversion(const MappedFile& mapped, SoundFormat sourceFormat, const ConversionOptions& options);

// Converts one file by its content to the other format, as options say, at
// the location the choices give, never replacing the source or a file isProtected names.
// Errors pass through unchanged; OutputExists when the choices skip existing
// outputs and the output's name is taken. With later the output is left
// there unpublished (see OutputTarget::later) and the result names where it
// is to go. isNewOutput names the outputs the batch has written so far, which
// the choice to skip existing outputs does not count as existing.
ConversionResult runConversion(const std::filesystem::path& source, const OutputChoices& choices,
                               const ConversionOptions& options, const ProgressCallback& progress,
                               const ProtectedFileCheck& isProtected = {}, PendingOutput* later = nullptr,
                               const ProtectedFileCheck& isNewOutput = {});

}  // namespace korvalt
