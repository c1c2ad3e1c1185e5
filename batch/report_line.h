#pragma once
// The one report line (plus warning lines) the log shows for each file.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/conversion_types.h"
#include "engine/output_file.h"
#include "engine/output_location.h"
#include "text/printable_text.h"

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

// One file's outcome: its report line and whether an output was written,
// and for a machine-readable report the same parts unprinted.
struct FileReport {
  std::string line;
  bool converted = false;
  bool skipped = false;                 // left alone because its output name is taken: not a failure
  std::filesystem::path output{};       // where a converted file's output went
  std::filesystem::path taken{};        // for a skip, the entry at its output name
  std::string summary{};                // of the written file
  std::vector<std::string> warnings{};  // of the conversion
  std::string error{};                  // a failure's message
  std::string errorCode{};              // and its identifier (errorCode)
};

// The reports of a success, of a skip and of a failure, line included.
FileReport successReport(const std::string& sourceName, const ConversionResult& result);
FileReport skippedReport(const std::string& sourceName, const std::filesystem::path& output);
FileReport failureReport(const std::string& sourceName, std::exception_ptr error);

// Converts source as options say and reports the outcome; the output never
// replaces a source of a batch that runs or waits (BatchSources) nor an
// output of a running batch (BatchOutputs). Every failure becomes
// a failure line, a taken output name with skipExisting a skipped line,
// except ConversionCancelled, which propagates.
FileReport convertAndReportFile(const std::filesystem::path& source, const OutputChoices& choices,
                                const ConversionOptions& options, const ProgressCallback& progress);

// A file converted and flushed on its way to the disk but not yet in place,
// or one that needs no publishing (a failure, a skip).
class PreparedReport {
 public:
  // Flushes the output to the disk; may run on any thread, several files at
  // once. A failure is kept for place().
  void flush();
  // Flushes the output to the disk unless flush() did and puts it at its
  // name, which is durable only once its folder is flushed (flushFolder)
  // after this. Returns where it went; nothing when no output was put in
  // place: a failure, or a skip because the name was taken meanwhile.
  std::optional<std::filesystem::path> place();
  // The report that names where the output went; folderFailure, the failed
  // flush of its folder after place(), makes it the file's failure line.
  FileReport report(std::exception_ptr folderFailure = nullptr) const;
  // place(), the flush of the output's folder and report(), for one file.
  FileReport publish();

 private:
  friend PreparedReport convertAndPrepareReport(const std::filesystem::path&, const OutputChoices&,
                                                const ConversionOptions&, const ProgressCallback&);
  std::string name_;
  ConversionResult result_;
  PendingOutput output_;
  FileReport report_;  // the report when no output was put in place
  bool placed_ = false;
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
