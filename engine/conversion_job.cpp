#include "engine/conversion_job.h"

#include "engine/aiff_sound.h"
#include "engine/aiff_to_wav.h"
#include "engine/format_detection.h"
#include "engine/mapped_read_guard.h"
#include "engine/output_location.h"
#include "engine/wav_sound.h"
#include "engine/wav_to_aiff.h"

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

}  // namespace

SoundAndPreviews readSoundAndPreviews(const MappedFile& mapped, SoundFormat sourceFormat,
                                      std::span<const ConversionOptions> options) {
  switch (sourceFormat) {
    case SoundFormat::wav: {
      // Read whatever the options, so that a file only some of them convert
      // is described; each preview fails as its conversion would.
      const WavInfo info = guardedMappedRead(mapped, [&] { return readWavWith(mapped.view(), ExtraFormats::read); });
      return soundAndPreviews(info, options,
                              [&](const ConversionOptions& each) { return previewWavToAiff(mapped, info, each); });
    }
    case SoundFormat::aiff:
      break;
  }
  const AiffInfo info = guardedMappedRead(mapped, [&] { return readAiffWith(mapped.view(), ExtraFormats::read); });
  return soundAndPreviews(info, options, [&](const ConversionOptions& each) { return previewAiffToWav(info, each); });
}

ConversionPreview previewConversion(const MappedFile& mapped, SoundFormat sourceFormat,
                                    const ConversionOptions& options) {
  switch (sourceFormat) {
    case SoundFormat::wav:
      return previewWavToAiff(mapped, options);
    case SoundFormat::aiff:
      break;
  }
  return previewAiffToWav(mapped, options);
}

ConversionResult runConversion(const std::filesystem::path& source, const OutputChoices& choices,
                               const ConversionOptions& options, const ProgressCallback& progress,
                               const ProtectedFileCheck& isProtected, PendingOutput* later,
                               const ProtectedFileCheck& isNewOutput) {
  const SoundFormat sourceFormat = detectFormat(source, options.extraFormats);
  const SoundFormat format = targetFormat(sourceFormat);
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
  switch (sourceFormat) {
    case SoundFormat::wav:
      return convertWavToAiff(source, output, progress, options);
    case SoundFormat::aiff:
      break;
  }
  return convertAiffToWav(source, output, progress, options);
}

}  // namespace korvalt
