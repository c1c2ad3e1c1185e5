/*
 * Prints a result record on one line as UTF-8, with its texts in quotes, when a GoogleTest
 * comparison fails.
 */
#pragma once
// Readable failure messages for UTF-16 texts and results.

#include <ostream>
#include <string>

#include "update/core/novelo_ergebnis.h"
#include "update/core/utf16_text.h"

namespace korvalt {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NoveloErgebnis.
inline void PrintTo(const NoveloErgebnis& r, std::ostream* os) {
  *os << "{new=" << r.neueVersionVorhanden << " valid=" << r.warDasEineGueltigeDatei << " version=\""
      << toUtf8(r.newAppVersion) << "\" notes=\"" << toUtf8(r.newReleaseNotes) << "\" download=\""
      << toUtf8(r.newDownloadURL) << "\" website=\"" << toUtf8(r.newWebsiteForProgram) << "\"}";
}

}  // namespace korvalt
