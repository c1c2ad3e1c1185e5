#pragma once
// The one report line (plus warning lines) the log shows for each file.

#include <exception>
#include <filesystem>
#include <string>

#include "conversion_options.h"
#include "conversion_types.h"
#include "output_file.h"
#include "output_location.h"
#include "printable_text.h"

namespace korvalt {

// "name => output  [summary]", then per warning a line feed, three blanks,
// the warning sign and the text.
std::string successLine(const std::string& sourceName, const ConversionResult& result);

// Three blanks, the warning sign and the text: one warning of a success line.
std::string warningLine(const std::string& warning);

// "✗ name: message". Names and texts in both lines pass printableText.
std::string failureLine(const std::string& sourceName, std::exception_ptr error);
std::string failureLine(const std::string& sourceName, const std::string& message);

// "– name: skipped, output exists", the output by its name.
std::string skippedLine(const std::string& sourceName, const std::filesystem::path& output);

// One file's outcome: its report line and whether an output was written.
struct FileReport {
  std::string line;
  bool converted = false;
  bool skipped = false;  // left alone because its output name is taken: not a failure
};

// Converts source as options say and reports the outcome; the output never replaces a
// source of a batch that runs or waits (BatchSources). Every failure becomes
// a failure line, a taken output name with skipExisting a skipped line,
// except ConversionCancelled, which propagates.
FileReport convertAndReportFile(const std::filesystem::path& source, const OutputChoices& choices,
                                const ConversionOptions& options, const ProgressCallback& progress);

// A file converted and flushed on its way to the disk but not yet in place,
// or one that needs no publishing (a failure, a skip).
class PreparedReport {
 public:
  // Flushes the output to the disk; may run on any thread, several files at
  // once. A failure is kept for publish().
  void flush();
  // Flushes the output to the disk unless flush() did, puts it at its name
  // and gives the report that names where it went; a failure there is the
  // file's failure line.
  FileReport publish();

 private:
  friend PreparedReport convertAndPrepareReport(const std::filesystem::path&, const OutputChoices&,
                                                const ConversionOptions&, const ProgressCallback&);
  std::string name_;
  ConversionResult result_;
  PendingOutput output_;
  FileReport report_;  // the report when nothing is to be published
  std::exception_ptr flushFailure_;
};

// As convertAndReportFile, but the output is published only by publish(), so
// that a batch can flush several finished files with few waits for the disk.
PreparedReport convertAndPrepareReport(const std::filesystem::path& source, const OutputChoices& choices,
                                       const ConversionOptions& options, const ProgressCallback& progress);

// Converts source and returns its success or failure line. Every failure
// becomes a failure line, except ConversionCancelled, which propagates.
std::string convertAndReport(const std::filesystem::path& source, const OutputChoices& choices,
                             const ConversionOptions& options, const ProgressCallback& progress);

}  // namespace korvalt
