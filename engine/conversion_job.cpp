#include "engine/conversion_job.h"

#include <algorithm>
#include <functional>

#include "engine/aiff_sound.h"
#include "engine/aiff_to_wav.h"
#include "engine/conversion_error.h"
#include "engine/flac_conversion.h"
#include "engine/flac_format.h"
#include "engine/flac_sound.h"
#include "engine/format_detection.h"
#include "engine/mapped_read_guard.h"
#include "engine/output_location.h"
#include "engine/sound_reader.h"
#include "engine/wav_sound.h"
#include "engine/wav_to_aiff.h"
#include "text/texts.h"

namespace korvalt {

namespace {

// The previews before the sound, so that the sound's texts are not held
// while a preview lays out its own.
template <typename Info, typename Preview>
SoundAndPreviews soundAndPreviews(const Info& info, std::span<const ConversionOptions> options,
                                  const Preview& preview) {
  SoundAndPreviews read;
  read.previews.reserve(options.size());
  for (const ConversionOptions& each : options) {
    try {
      read.previews.push_back({preview(each), nullptr});
    } catch (...) {
      read.previews.push_back({{}, std::current_exception()});
    }
  }
  read.sound = soundOf(info);
  return read;
}

// Without a chosen output format a FLAC file is not a source, as before
// FLAC was known.
void checkSourceKnown(SoundFormat sourceFormat, const ConversionOptions& options) {
  if (sourceFormat == SoundFormat::flac && !options.outputFormat) {
    throw ConversionError::unsupported(tr("neither WAV nor AIFF"));
  }
}

// The output's format; restored names the format a FLAC source came from.
SoundFormat outputFormatOf(SoundFormat sourceFormat, const ConversionOptions& options,
                           const std::function<SoundFormat()>& restored) {
  checkSourceKnown(sourceFormat, options);
  if (!options.outputFormat) return targetFormat(sourceFormat);
  if (sourceFormat == SoundFormat::flac && *options.outputFormat == SoundFormat::flac) return restored();
  return *options.outputFormat;
}

// A conversion the WAV and AIFF converters do not cover goes through the
// sound model.
bool throughSoundModel(SoundFormat sourceFormat, SoundFormat format) {
  return sourceFormat == SoundFormat::flac || format == SoundFormat::flac || format == sourceFormat;
}

ConversionPreview previewThroughSoundModel(const MappedFile& mapped, SoundFormat sourceFormat, SoundFormat format,
                                           const ConversionOptions& options) {
  if (format == SoundFormat::flac) return previewToFlac(mapped, sourceFormat, options);
  return previewSound(mapped, sourceFormat, format, options);
}

SoundFormat mappedRestoredFormat(const MappedFile& mapped) {
  return guardedMappedRead(mapped, [&] { return restoredFormat(readFlac(mapped.view())); });
}

// A FLAC source, or one converted to a chosen format: its sound, and each
// preview through the sound model.
SoundAndPreviews soundModelPreviews(const MappedFile& mapped, SoundFormat sourceFormat,
                                    std::span<const ConversionOptions> options) {
  SoundAndPreviews read;
  for (const ConversionOptions& each : options) {
    try {
      // A FLAC file is described by what it converts back to.
      ConversionOptions described = each;
      if (sourceFormat == SoundFormat::flac && !described.outputFormat) described.outputFormat = SoundFormat::flac;
      const SoundFormat format = outputFormatOf(sourceFormat, described, [&] { return mappedRestoredFormat(mapped); });
      const ConversionPreview preview = throughSoundModel(sourceFormat, format)
                                            ? previewThroughSoundModel(mapped, sourceFormat, format, described)
                                            : previewConversion(mapped, sourceFormat, each);
      read.previews.push_back({preview, nullptr});
    } catch (...) {
      read.previews.push_back({{}, std::current_exception()});
    }
  }
  read.sound = guardedMappedRead(mapped, [&] { return readSound(mapped.view(), sourceFormat, ExtraFormats::read); });
  return read;
}

}  // namespace

SoundAndPreviews readSoundAndPreviews(const MappedFile& mapped, SoundFormat sourceFormat,
                                      std::span<const ConversionOptions> options) {
  const bool chosen = std::any_of(options.begin(), options.end(),
                                  [](const ConversionOptions& each) { return each.outputFormat.has_value(); });
  if (sourceFormat == SoundFormat::flac || chosen) return soundModelPreviews(mapped, sourceFormat, options);
  switch (sourceFormat) {
    case SoundFormat::wav: {
      // Read whatever the options, so that a file only some of them convert
      // is described; each preview fails as its conversion would.
      const WavInfo info = guardedMappedRead(mapped, [&] { return readWavWith(mapped.view(), ExtraFormats::read); });
      return soundAndPreviews(info, options,
                              [&](const ConversionOptions& each) { return previewWavToAiff(mapped, info, each); });
    }
    case SoundFormat::aiff:
    case SoundFormat::flac:
      break;
  }
  const AiffInfo info = guardedMappedRead(mapped, [&] { return readAiffWith(mapped.view(), ExtraFormats::read); });
  return soundAndPreviews(info, options, [&](const ConversionOptions& each) { return previewAiffToWav(info, each); });
}

ConversionPreview previewConversion(const MappedFile& mapped, SoundFormat sourceFormat,
                                    const ConversionOptions& options) {
  const SoundFormat format = outputFormatOf(sourceFormat, options, [&] { return mappedRestoredFormat(mapped); });
  if (throughSoundModel(sourceFormat, format)) return previewThroughSoundModel(mapped, sourceFormat, format, options);
  switch (sourceFormat) {
    case SoundFormat::wav:
      return previewWavToAiff(mapped, options);
    case SoundFormat::aiff:
    case SoundFormat::flac:
      break;
  }
  return previewAiffToWav(mapped, options);
}

ConversionResult runConversion(const std::filesystem::path& source, const OutputChoices& choices,
                               const ConversionOptions& options, const ProgressCallback& progress,
                               const ProtectedFileCheck& isProtected, PendingOutput* later,
                               const ProtectedFileCheck& isNewOutput) {
  const SoundFormat sourceFormat = detectFormat(source, options.extraFormats);
  const SoundFormat format = outputFormatOf(sourceFormat, options, [&] { return flacRestoredFormat(source); });
  if (choices.skipExisting) {
    // The output's name is the first one that is neither the source itself
    // nor an output this batch has written. A file of the batch at that name
    // is an output of an earlier run found again (or the user's own): it
    // exists, so the file is left alone.
    OutputChoices firstName = choices;
    firstName.overwrite = true;
    const auto taken = outputLocation(source, format, firstName, isNewOutput);
    if (entryExists(taken)) throw OutputExists{taken};
  }
  OutputTarget output = outputTarget(source, format, choices, isProtected);
  output.later = later;
  if (format == SoundFormat::flac) return convertToFlac(source, sourceFormat, output, progress, options);
  if (throughSoundModel(sourceFormat, format)) {
    return convertSound(source, sourceFormat, format, output, progress, options);
  }
  switch (sourceFormat) {
    case SoundFormat::wav:
      return convertWavToAiff(source, output, progress, options);
    case SoundFormat::aiff:
    case SoundFormat::flac:
      break;
  }
  return convertAiffToWav(source, output, progress, options);
}

}  // namespace korvalt
