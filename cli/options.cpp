#include "options.h"

#include "texts.h"

namespace korvalt::cli {

Options parseArguments(const std::vector<std::string>& arguments) {
  Options options;
  bool optionsEnded = false;
  for (const auto& argument : arguments) {
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      options.paths.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--subfolder") {
      options.output.useSubfolder = true;
    } else if (argument == "--overwrite") {
      options.output.overwrite = true;
    } else if (argument == "--help" || argument == "-h") {
      options.action = Options::Action::help;
      return options;
    } else if (argument == "--version") {
      options.action = Options::Action::version;
      return options;
    } else {
      options.action = Options::Action::usageError;
      options.error = formatText(tr("unknown option '%@'"), {argument});
      return options;
    }
  }
  if (options.paths.empty()) {
    options.action = Options::Action::usageError;
    options.error = tr("no files or folders given");
  }
  return options;
}

std::string usageText() {
  std::string text;
  text += tr("Usage: korvalt-convert [--subfolder] [--overwrite] PATH...");
  text += "\n";
  text += tr("Converts WAV files to AIFF and AIFF files to WAV, keeping loops, markers and instrument data.");
  text += "\n";
  text += tr("Folders are searched recursively for .wav, .wave, .aif, .aiff and .aifc files.");
  text += "\n\n";
  text += tr("  --subfolder   write each output into an \"AIFF\" or \"WAV\" folder beside its source");
  text += "\n";
  text += tr("  --overwrite   replace an existing output file instead of taking a numbered name");
  text += "\n";
  text += tr("  --help        show this help and exit");
  text += "\n";
  text += tr("  --version     show the version and exit");
  text += "\n\n";
  text += tr("Exit status: 0 when every file was converted, 1 when a file failed or a path could not be used, 2 for a usage error or when no file was found, 130 when interrupted.");
  text += "\n";
  return text;
}

}  // namespace korvalt::cli
