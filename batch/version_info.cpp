#include "batch/version_info.h"

#include "text/texts.h"

namespace korvalt {

std::string licenceLine() { return tr("License: MIT"); }

std::string versionText(const std::string& programName) {
  std::string text = programName + " " + KORVALT_VERSION + "\n";
  text += std::string("Copyright (C) ") + kCopyrightHolder + "\n";
  text += licenceLine() + "\n";
  text += formatText(tr("Homepage: %@"), {kHomepage}) + "\n";
  return text;
}

}  // namespace korvalt
