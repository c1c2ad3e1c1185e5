#pragma once
// The one report line (plus warning lines) the log shows for each file.

#include <exception>
#include <filesystem>
#include <string>

#include "conversion_types.h"
#include "output_location.h"

namespace korvalt {

// text with each control character (C0, DEL, the C1 code points and the bytes
// 0x80-0x9F outside a UTF-8 sequence) shown as '?', so that a file name can
// neither split a line nor send a sequence to a terminal.
std::string printableText(const std::string& text);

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

// Converts source and reports the outcome; the output never replaces a
// source of a batch that runs or waits (BatchSources). Every failure becomes
// a failure line, a taken output name with skipExisting a skipped line,
// except ConversionCancelled, which propagates.
FileReport convertAndReportFile(const std::filesystem::path& source, const OutputChoices& choices,
                                const ProgressCallback& progress);

// Converts source and returns its success or failure line. Every failure
// becomes a failure line, except ConversionCancelled, which propagates.
std::string convertAndReport(const std::filesystem::path& source, const OutputChoices& choices,
                             const ProgressCallback& progress);

}  // namespace korvalt
