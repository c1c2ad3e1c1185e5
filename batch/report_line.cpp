#include "report_line.h"

#include "batch_sources.h"
#include "conversion_error.h"
#include "conversion_job.h"
#include "texts.h"
#include "path_text.h"

namespace korvalt {

namespace {
// U+26A0 WARNING SIGN with U+FE0E, asking for the text presentation.
constexpr const char* kWarningSign = "\xE2\x9A\xA0\xEF\xB8\x8E";
// U+2717 BALLOT X.
constexpr const char* kBallotX = "\xE2\x9C\x97";
// U+2013 EN DASH.
constexpr const char* kEnDash = "\xE2\x80\x93";
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 sequence starting at text[i] when the bytes form
// one, else 0.
std::size_t sequenceLength(const std::string& text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return length;
}

}  // namespace

std::string printableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += byte < 0x20 || byte == 0x7F ? '?' : text[i];
      ++i;
      continue;
    }
    const std::size_t length = sequenceLength(text, i);
    if (length == 0) {
      // A stray byte: in a Latin-1 terminal 0x80-0x9F are the C1 controls.
      out += byte <= 0x9F ? '?' : text[i];
      ++i;
      continue;
    }
    // U+0080..U+009F are C2 80..C2 9F.
    const bool c1 = byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) out += '?';
    else out.append(text, i, length);
    i += length;
  }
  return out;
}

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

FileReport convertAndReportFile(const std::filesystem::path& source, const OutputChoices& choices,
                                const ConversionOptions& options, const ProgressCallback& progress) {
  const std::string name = pathText(source.filename());
  try {
    return {successLine(name, runConversion(source, choices, options, progress, isBatchSource)), true};
  } catch (const ConversionCancelled&) {
    throw;
  } catch (const OutputExists& exists) {
    return {skippedLine(name, exists.output), false, true};
  } catch (...) {
    return {failureLine(name, std::current_exception()), false};
  }
}

PreparedReport convertAndPrepareReport(const std::filesystem::path& source, const OutputChoices& choices,
                                       const ConversionOptions& options, const ProgressCallback& progress) {
  PreparedReport prepared;
  prepared.name_ = pathText(source.filename());
  try {
    prepared.result_ = runConversion(source, choices, options, progress, isBatchSource, &prepared.output_);
  } catch (const ConversionCancelled&) {
    throw;
  } catch (const OutputExists& exists) {
    prepared.report_ = {skippedLine(prepared.name_, exists.output), false, true};
  } catch (...) {
    prepared.report_ = {failureLine(prepared.name_, std::current_exception()), false};
  }
  return prepared;
}

void PreparedReport::flush() {
  if (!output_.file) return;
  try {
    output_.flush();
  } catch (...) {
    flushFailure_ = std::current_exception();
  }
}

FileReport PreparedReport::publish() {
  if (!output_.file) return report_;
  try {
    if (flushFailure_) std::rethrow_exception(flushFailure_);
    result_.outputURL = output_.publish();
    return {successLine(name_, result_), true};
  } catch (...) {
    return {failureLine(name_, std::current_exception()), false};
  }
}

std::string convertAndReport(const std::filesystem::path& source, const OutputChoices& choices,
                             const ConversionOptions& options, const ProgressCallback& progress) {
  return convertAndReportFile(source, choices, options, progress).line;
}

}  // namespace korvalt
