#include "conversion_job.h"

#include "aiff_to_wav.h"
#include "format_detection.h"

namespace korvalt {

ConversionResult runConversion(const std::filesystem::path& source, bool useSubfolder, bool overwrite,
                               const ProgressCallback& progress) {
  const bool isAiff = detectFormat(source);
  const auto output = outputLocation(source, isAiff, useSubfolder, overwrite);
  return isAiff ? convertAiffToWav(source, output, progress) : convertWavToAiff(source, output, progress);
}

}  // namespace korvalt
