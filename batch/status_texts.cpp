/*
 * Builds the batch's status texts from English patterns that are localized and filled with a name
 * or a count.
 */
#include "batch/status_texts.h"

#include "batch/report_line.h"
#include "text/texts.h"

namespace korvalt {

std::string noFilesNotice() { return tr("No WAV or AIFF files found."); }

std::string convertingStatus(const std::string& name) {
  // A file name can hold control characters, so it passes printableText first.
  return formatText(tr("Converting %@ …"), {printableText(name)});
}

std::string doneStatus(std::int64_t finished) {
  return countText("Done – %ld files processed.", finished);
}

std::string stoppedStatus(std::int64_t finished) {
  return countText("Stopped – %ld files processed.", finished);
}

}  // namespace korvalt
