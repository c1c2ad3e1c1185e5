/*
 * Turns the outcome of one file's conversion into a report, both as a printable line and as
 * separate fields. Converting and reporting can happen in one call, or in steps:
 * convertAndPrepareReport holds the output back, flush() writes it out, place() gives it its name
 * and report() tells the result. In both ways exceptions are sorted alike: a cancellation goes on
 * to the caller, a taken output name becomes a skip, anything else a failure.
 */
#include "batch/report_line.h"

#include "batch/batch_sources.h"
#include "engine/conversion_error.h"
#include "engine/conversion_job.h"
#include "engine/output_folder.h"
#include "text/texts.h"
#include "platform/path_text.h"

namespace korvalt {

namespace {
// U+26A0 WARNING SIGN with U+FE0E, asking for the text presentation.
constexpr const char* kWarningSign = "\xE2\x9A\xA0\xEF\xB8\x8E";
// U+2717 BALLOT X.
constexpr const char* kBallotX = "\xE2\x9C\x97";
// U+2013 EN DASH.
constexpr const char* kEnDash = "\xE2\x80\x93";
}  // namespace

std::string successLine(const std::string& sourceName, const ConversionResult& result) {
  std::string line = printableText(sourceName) + " => " + printableText(pathText(result.outputURL.filename())) +
                     "  [" + printableText(result.summary) + "]";
  for (const auto& warning : result.warnings) line += "\n" + warningLine(warning);
  return line;
}

std::string warningLine(const std::string& warning) {
  // Warnings quote marker names and labels from the file.
  return std::string("   ") + kWarningSign + " " + printableText(warning);
}

std::string failureLine(const std::string& sourceName, std::exception_ptr error) {
  return failureLine(sourceName, errorMessage(error));
}

std::string failureLine(const std::string& sourceName, const std::string& message) {
  return std::string(kBallotX) + " " + printableText(sourceName) + ": " + printableText(message);
}

std::string skippedLine(const std::string& sourceName, const std::filesystem::path& output) {
  return std::string(kEnDash) + " " +
         formatText(tr("%@: skipped, %@ exists"),
                    {printableText(sourceName), printableText(pathText(output.filename()))});
}

FileReport successReport(const std::string& sourceName, const ConversionResult& result) {
  // The line is made printable, while the fields below keep the texts as they came, for readers
  // that do their own escaping.
  FileReport report{successLine(sourceName, result), true};
  report.output = result.outputURL;
  report.summary = result.summary;
  report.warnings = result.warnings;
  return report;
}

FileReport skippedReport(const std::string& sourceName, const std::filesystem::path& output) {
  // The two flags are converted and skipped: a skip is neither a success nor a failure.
  FileReport report{skippedLine(sourceName, output), false, true};
  report.taken = output;
  return report;
}

FileReport failureReport(const std::string& sourceName, std::exception_ptr error) {
  FileReport report;
  report.error = errorMessage(error);
  report.errorCode = errorCode(error);
  report.line = failureLine(sourceName, report.error);
  return report;
}

FileReport convertAndReportFile(const std::filesystem::path& source, const OutputChoices& choices,
                                const ConversionOptions& options, const ProgressCallback& progress) {
  const std::string name = pathText(source.filename());
  try {
    const auto result = runConversion(source, choices, options, progress, isBatchFile, nullptr, isBatchOutput);
    return successReport(name, result);
  } catch (const ConversionCancelled&) {
    // Must be caught ahead of the catch-all, which would turn a cancellation into a failure line
    // and let the batch go on.
    throw;
  } catch (const OutputExists& exists) {
    return skippedReport(name, exists.output);
  } catch (...) {
    return failureReport(name, std::current_exception());
  }
}

PreparedReport convertAndPrepareReport(const std::filesystem::path& source, const OutputChoices& choices,
                                       const ConversionOptions& options, const ProgressCallback& progress) {
  PreparedReport prepared;
  prepared.name_ = pathText(source.filename());
  try {
    // With prepared.output_ passed in, the finished output is handed over there instead of being
    // published; result_ is kept for the line that place() may still make true.
    prepared.result_ =
        runConversion(source, choices, options, progress, isBatchFile, &prepared.output_, isBatchOutput);
  } catch (const ConversionCancelled&) {
    throw;
  } catch (const OutputExists& exists) {
    prepared.report_ = skippedReport(prepared.name_, exists.output);
  } catch (...) {
    prepared.report_ = failureReport(prepared.name_, std::current_exception());
  }
  return prepared;
}

void PreparedReport::flush() {
  // Without a file the conversion failed or was skipped, and report_ already says so.
  if (!output_.file) return;
  try {
    output_.flush();
  } catch (...) {
    // Kept instead of thrown, so a flush on a helper thread cannot end it; flush() must have
    // returned before place() reads this, as no lock guards it.
    flushFailure_ = std::current_exception();
  }
}

std::optional<std::filesystem::path> PreparedReport::place() {
  if (!output_.file) return std::nullopt;
  try {
    // Rethrown inside the try, so that a failed flush becomes a failure line by the same path as a
    // failed publish, and the output is never put at its name.
    if (flushFailure_) std::rethrow_exception(flushFailure_);
    result_.outputURL = output_.publish();
    placed_ = true;
    return result_.outputURL;
  } catch (const OutputExists& exists) {
    // The name can be taken between the conversion and this point, so a skip is still possible
    // here.
    report_ = skippedReport(name_, exists.output);
  } catch (...) {
    report_ = failureReport(name_, std::current_exception());
  }
  // Lets go of the output that was not placed; a later flush() or place() then returns at its
  // first check and report_ stands.
  output_.file.reset();
  return std::nullopt;
}

FileReport PreparedReport::report(std::exception_ptr folderFailure) const {
  // Tested before folderFailure: a file that was not placed keeps its own skip or failure, even
  // when the flush of a folder it shares with others fails.
  if (!placed_) return report_;
  if (folderFailure) return failureReport(name_, folderFailure);
  return successReport(name_, result_);
}

FileReport PreparedReport::publish() {
  const auto placed = place();
  if (!placed) return report();
  try {
    // Comes after place(), since it is the new name in the folder that has to reach the disk.
    flushFolder(placed->parent_path());
  } catch (...) {
    return report(std::current_exception());
  }
  return report();
}

std::string convertAndReport(const std::filesystem::path& source, const OutputChoices& choices,
                             const ConversionOptions& options, const ProgressCallback& progress) {
  return convertAndReportFile(source, choices, options, progress).line;
}

}  // namespace korvalt
