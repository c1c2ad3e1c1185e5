/*
 * Picks what a launch does from the plain argument strings, and puts together the help text line
 * by line from separately translated pieces.
 */
#include "app/command_line.h"

#include "text/texts.h"

namespace korvalt {

LaunchAction launchAction(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    // What follows counts as a path: "-- --help" opens the window, while "--help -- x" still shows
    // the help.
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return LaunchAction::help;
    if (argument == "--version") return LaunchAction::version;
  }
  // Also reached with no arguments or with unknown options, which are not rejected here.
  return LaunchAction::openWindow;
}

std::string launchHelpText() {
  std::string text;
  text += tr("Usage: korvalt [PATH...]");
  text += "\n";
  text += tr("Converts WAV files to AIFF and AIFF files to WAV, keeping loops, markers and instrument data.");
  text += "\n";
  text += tr("Opens the window; files and folders given are converted at once, by the window already open if there is one.");
  text += "\n";
  text += tr("Folders are searched recursively for .wav, .wave, .aif, .aiff and .aifc files.");
  text += "\n\n";
  text += tr("  --help        show this help and exit");
  text += "\n";
  text += tr("  --version     show the version and exit");
  text += "\n";
  return text;
}

}  // namespace korvalt
