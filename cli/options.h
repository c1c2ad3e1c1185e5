#pragma once
// The command line of korvalt-convert.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/output_location.h"

namespace korvalt::cli {

struct Options {
  enum class Action { convert, info, help, version, usageError };
  Action action = Action::convert;
  OutputChoices output;                      // --subfolder, --overwrite, --skip-existing
  ConversionOptions conversion;              // --keep-text, --extra-formats
  std::filesystem::path outputDir;           // --output-dir: outputs below it instead of beside their sources
  bool quiet = false;                        // no progress bar, no closing line
  int jobs = 0;                              // files converted at once; 0 for the default
  bool json = false;                         // one JSON array instead of report lines or descriptions
  std::vector<std::filesystem::path> paths;  // as given, in order
  std::string error;                         // why the command line is wrong
};

// The most files --jobs lets run at once.
inline constexpr int kMostJobs = 64;

// Reads the arguments after the program's name with getopt_long: long
// options may be abbreviated while unique and take values as "--opt=value" or
// as the next argument. Options and paths may be mixed; "--" ends the options
// and a lone "-" is a path. The first --help or --version decides the action.
Options parseArguments(const std::vector<std::string>& arguments);

// The width the help text keeps to where its words allow.
inline constexpr std::size_t kHelpColumns = 80;

// The help text, ending in a line feed.
std::string usageText();

}  // namespace korvalt::cli
