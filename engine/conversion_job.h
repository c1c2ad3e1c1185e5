#pragma once

#include <exception>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/conversion_types.h"
#include "engine/file_identity.h"
#include "engine/mapped_file.h"
#include "engine/output_file.h"
#include "engine/output_location.h"
#include "engine/sound.h"
#include "engine/sound_format.h"

namespace korvalt {

// What converting the mapped file of the source format would carry and
// report; fails as the conversion would before writing anything.
ConversionPreview previewConversion(const MappedFile& mapped, SoundFormat sourceFormat,
                                    const ConversionOptions& options);

// A preview, or the failure converting would give instead.
struct PreviewOutcome {
  ConversionPreview preview;
  std::exception_ptr error;  // set when converting fails; preview is then empty
};

// The mapped file read once: its sound and, for each of options in turn,
// what converting it would carry and report. Fails only when the file cannot
// be read, even with extra formats; a huge file is walked once however many
// previews are asked for.
struct SoundAndPreviews {
  Sound sound;
  std::vector<PreviewOutcome> previews;  // in the order of options
};
SoundAndPreviews readSoundAndPreviews(const MappedFile& mapped, SoundFormat sourceFormat,
                                      std::span<const ConversionOptions> options);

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
