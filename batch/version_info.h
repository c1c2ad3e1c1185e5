#pragma once
// What both programs say about themselves: version, copyright, licence and
// homepage, for --version and the About box.

#include <string>

namespace korvalt {

inline constexpr const char* kCopyrightHolder = "The Korvalt developers";
inline constexpr const char* kHomepage = KORVALT_HOMEPAGE;

// "License: MIT", in the current localization.
std::string licenceLine();

// The --version text in the usual form: "PROGRAM VERSION" on the first line,
// then copyright, licence and homepage, ending in a line feed.
std::string versionText(const std::string& programName);

}  // namespace korvalt
