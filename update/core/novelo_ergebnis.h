#pragma once
// The outcome of one update check.

#include <string>

namespace korvalt {

// The empty record (both flags false, all texts empty) stands for every
// failure.
struct NoveloErgebnis {
  bool neueVersionVorhanden = false;     // a version newer than the installed one was found
  bool warDasEineGueltigeDatei = false;  // at least one section belongs to this program
  std::u16string newAppVersion;          // newest version as written in the file
  std::u16string newReleaseNotes;        // notes of every newer version, in file order
  std::u16string newDownloadURL;         // download link of the newest version
  std::u16string newWebsiteForProgram;   // product page; may be set without a newer version

  bool operator==(const NoveloErgebnis&) const = default;
};

}  // namespace korvalt
