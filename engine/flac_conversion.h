#pragma once
// Conversions into and out of FLAC, through the sound model: the WAV or AIFF
// file Korvalt would write (sound_container) is kept in the FLAC file's
// foreign blocks and comes back from them.

#include <filesystem>

#include "engine/conversion_options.h"
#include "engine/conversion_types.h"
#include "engine/mapped_file.h"
#include "engine/output_file.h"
#include "engine/sound_format.h"

namespace korvalt {

// A WAV or AIFF source (sourceFormat) as a FLAC file at output, its
// metadata as foreign blocks of the source's kind and as Vorbis comments.
ConversionResult convertToFlac(const std::filesystem::path& source, SoundFormat sourceFormat,
                               const OutputTarget& output, const ProgressCallback& progress,
                               const ConversionOptions& options);
ConversionPreview previewToFlac(const MappedFile& mapped, SoundFormat sourceFormat, const ConversionOptions& options);

// Any source as a WAV or AIFF file (format) through the sound model: a FLAC
// file decoded with its signature checked, a WAV or AIFF file by its samples.
ConversionResult convertSound(const std::filesystem::path& source, SoundFormat sourceFormat, SoundFormat format,
                              const OutputTarget& output, const ProgressCallback& progress,
                              const ConversionOptions& options);
ConversionPreview previewSound(const MappedFile& mapped, SoundFormat sourceFormat, SoundFormat format,
                               const ConversionOptions& options);

// The format a FLAC file converts back to (see restoredFormat).
SoundFormat flacRestoredFormat(const std::filesystem::path& source);

}  // namespace korvalt
