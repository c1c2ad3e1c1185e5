/*
 * Builds the translated status texts for a batch's progress and end; file names are made printable
 * first, and counts choose between singular and plural wording.
 */
#include "batch/status_texts.h"

#include "batch/report_line.h"
#include "text/texts.h"

namespace korvalt {

std::string noFilesNotice() { return tr("No WAV or AIFF files found."); }

std::string convertingStatus(const std::string& name) {
  return formatText(tr("Converting %@ …"), {printableText(name)});
}

std::string doneStatus(std::int64_t finished) {
  return singularCountText("Done – %ld files processed.", "Done – %ld file processed.", finished);
}

std::string doneStatusCountingFailures(std::int64_t finished, std::int64_t failed) {
  if (failed == 0) return doneStatus(finished);
  // Filled in two steps: the finished count picks the wording and replaces %ld, then %@ takes the
  // failures, as in "Done – 5 files processed, 2 failed."
  return formatText(
      singularCountText("Done – %ld files processed, %@ failed.", "Done – %ld file processed, %@ failed.", finished),
      {localeNumber(failed)});
}

std::string stoppedStatus(std::int64_t finished) {
  return singularCountText("Stopped – %ld files processed.", "Stopped – %ld file processed.", finished);
}

}  // namespace korvalt
