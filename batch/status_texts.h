#pragma once
// The batch's status texts, in the current localization.

#include <cstdint>
#include <string>

namespace korvalt {

// "No WAV or AIFF files found."
std::string noFilesNotice();

// "Converting name …"
std::string convertingStatus(const std::string& name);

// "Done – n files processed.", with a catalog's singular where it has one.
std::string doneStatus(std::int64_t finished);

// doneStatus(finished), or with failures among them "Done – n files
// processed, m failed.", for the command line.
std::string doneStatusCountingFailures(std::int64_t finished, std::int64_t failed);

// "Stopped – n files processed.", after the user stopped a batch.
std::string stoppedStatus(std::int64_t finished);

}  // namespace korvalt
