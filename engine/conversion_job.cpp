#include "conversion_job.h"

#include "aiff_to_wav.h"
#include "format_detection.h"
#include "wav_to_aiff.h"

namespace korvalt {

ConversionResult runConversion(const std::filesystem::path& source, const OutputChoices& choices,
                               const ConversionOptions& options, const ProgressCallback& progress,
                               const ProtectedFileCheck& isProtected, PendingOutput* later) {
  const Direction direction = detectFormat(source);
  if (choices.skipExisting) {
    // The output's name is the first one that is not the source itself. A
    // file of the batch at that name is an output of an earlier run found
    // again (or the user's own): it exists, so the file is left alone.
    OutputChoices firstName = choices;
    firstName.overwrite = true;
    const auto taken = outputLocation(source, direction, firstName);
    if (entryExists(taken)) throw OutputExists{taken};
  }
  OutputTarget output = outputTarget(source, direction, choices, isProtected);
  output.later = later;
  return direction == Direction::aiffToWav ? convertAiffToWav(source, output, progress, options)
                                           : convertWavToAiff(source, output, progress, options);
}

}  // namespace korvalt
