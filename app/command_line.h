#pragma once
// korvalt's own options, read before Qt starts, so that --help and --version
// work without a display. Every other argument is Qt's or a file to open.

#include <string>
#include <vector>

namespace korvalt {

enum class LaunchAction { openWindow, help, version };

// The first --help (-h) or --version before a "--" decides.
LaunchAction launchAction(const std::vector<std::string>& arguments);

// The help text of korvalt, ending in a line feed.
std::string launchHelpText();

}  // namespace korvalt
