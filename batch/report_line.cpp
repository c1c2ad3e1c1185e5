#include "report_line.h"

#include "conversion_job.h"

namespace korvalt {

namespace {
// U+26A0 WARNING SIGN with U+FE0E, asking for the text presentation.
constexpr const char* kWarningSign = "\xE2\x9A\xA0\xEF\xB8\x8E";
// U+2717 BALLOT X.
constexpr const char* kBallotX = "\xE2\x9C\x97";
}  // namespace

std::string successLine(const std::string& sourceName, const ConversionResult& result) {
  std::string line = sourceName + " => " + result.outputURL.filename().string() + "  [" + result.summary + "]";
  for (const auto& warning : result.warnings) {
    line += "\n   ";
    line += kWarningSign;
    line += " ";
    line += warning;
  }
  return line;
}

std::string failureLine(const std::string& sourceName, std::exception_ptr error) {
  return std::string(kBallotX) + " " + sourceName + ": " + errorMessage(error);
}

FileReport convertAndReportFile(const std::filesystem::path& source, bool useSubfolder, bool overwrite,
                                const ProgressCallback& progress) {
  const std::string name = source.filename().string();
  try {
    return {successLine(name, runConversion(source, useSubfolder, overwrite, progress)), true};
  } catch (const ConversionCancelled&) {
    throw;
  } catch (...) {
    return {failureLine(name, std::current_exception()), false};
  }
}

std::string convertAndReport(const std::filesystem::path& source, bool useSubfolder, bool overwrite,
                             const ProgressCallback& progress) {
  return convertAndReportFile(source, useSubfolder, overwrite, progress).line;
}

}  // namespace korvalt
