#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <iterator>

#include "batch/ascii_case.h"
#include "engine/sound_format.h"
#include "text/texts.h"
#include "platform/path_text.h"

namespace korvalt::cli {

namespace {

// Values of the options without a short form, above every character.
enum LongOnly : int {
  kSubfolder = 256,
  kOverwrite,
  kSkipExisting,
  kOutputDir,
  kKeepText,
  kExtraFormats,
  kInfo,
  kJson,
  kVersion,
  kTo,
  kFlacLevel,
};

const option kLongOptions[] = {
    {"subfolder", no_argument, nullptr, kSubfolder},
    {"overwrite", no_argument, nullptr, kOverwrite},
    {"skip-existing", no_argument, nullptr, kSkipExisting},
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"keep-text", no_argument, nullptr, kKeepText},
    {"extra-formats", no_argument, nullptr, kExtraFormats},
    {"jobs", required_argument, nullptr, 'j'},
    {"info", no_argument, nullptr, kInfo},
    {"json", no_argument, nullptr, kJson},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"to", required_argument, nullptr, kTo},
    {"flac-level", required_argument, nullptr, kFlacLevel},
    {nullptr, 0, nullptr, 0},
};

// --to's value; false for none of the formats.
bool readOutputFormat(const std::string& name, ConversionOptions& conversion) {
  for (const SoundFormat format : {SoundFormat::wav, SoundFormat::aiff, SoundFormat::flac}) {
    if (name == asciiLower(formatFolderName(format))) {
      conversion.outputFormat = format;
      return true;
    }
  }
  return false;
}

// "-" first: paths come back in place as option 1, so options and paths may
// mix without being reordered; ":" next: a missing value is told apart.
constexpr const char* kShortOptions = "-:hj:q";

// An option's name in quotes, one of the possibilities of an ambiguous one.
std::string quoted(const std::string& text) { return formatText(tr("'%@'"), {text}); }

// The long option spelled (or abbreviated) by "--name" or "--name=value".
std::vector<const option*> matchingOptions(const std::string& argument) {
  const std::string name = argument.substr(2, argument.find('=') - 2);
  std::vector<const option*> found;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (name == o->name) return {o};
    if (std::strncmp(o->name, name.c_str(), name.size()) == 0) found.push_back(o);
  }
  return found;
}

// getopt_long's own texts, composed here so that they reach the caller
// rather than standard error, and translated with the program's texts.
std::string optionError(int result, const std::string& argument, int faultyOption) {
  if (argument.rfind("--", 0) == 0) {
    const auto found = matchingOptions(argument);
    if (found.empty()) return formatText(tr("unrecognized option '%@'"), {argument});
    if (found.size() > 1) {
      std::string text = formatText(tr("option '%@' is ambiguous; possibilities:"), {argument});
      for (const option* o : found) text += " " + quoted(std::string("--") + o->name);
      return text;
    }
    const std::string name = std::string("--") + found.front()->name;
    // By the option, not by result: BSD getopt_long (MinGW) returns ':' for
    // an argument given to an option that takes none too.
    if (found.front()->has_arg != no_argument) return formatText(tr("option '%@' requires an argument"), {name});
    return formatText(tr("option '%@' doesn't allow an argument"), {name});
  }
  const std::string letter(1, static_cast<char>(faultyOption));
  if (result == ':') return formatText(tr("option requires an argument -- '%@'"), {letter});
  return formatText(tr("invalid option -- '%@'"), {letter});
}

// A whole number from 1 to kMostJobs in decimal digits, else 0.
int jobCount(const std::string& text) {
  if (text.empty() || text.size() > 3) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= kMostJobs ? value : 0;
}

Options usageError(Options options, std::string error) {
  options.action = Options::Action::usageError;
  options.error = std::move(error);
  return options;
}

}  // namespace

Options parseArguments(const std::vector<std::string>& arguments) {
  // getopt_long wants a writable argv of its own, led by a program name.
  std::vector<std::string> storage{"korvalt-convert"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options options;
  bool flacLevelGiven = false;
  // 0 starts getopt afresh, whatever an earlier call left behind.
  optind = 0;
  opterr = 0;
  for (;;) {
    // The argument getopt is about to read; a short option may share it.
    const int element = optind == 0 ? 1 : optind;
    const int result = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (result == -1) break;
    switch (result) {
      case 1:
        options.paths.push_back(textPath(optarg));
        break;
      case kSubfolder:
        options.output.useSubfolder = true;
        break;
      case kOverwrite:
        options.output.overwrite = true;
        break;
      case kSkipExisting:
        options.output.skipExisting = true;
        break;
      case kOutputDir:
        options.outputDir = textPath(optarg);
        if (options.outputDir.empty()) return usageError(std::move(options), tr("the output folder must not be empty"));
        break;
      case kKeepText:
        options.conversion.namesAndText = NamesAndText::kept;
        break;
      case kExtraFormats:
        options.conversion.extraFormats = ExtraFormats::read;
        break;
      case 'j':
        options.jobs = jobCount(optarg);
        if (options.jobs == 0) {
          return usageError(std::move(options), formatText(tr("invalid number of jobs '%@': a whole number from 1 to %@ is needed"),
                                                           {optarg, std::to_string(kMostJobs)}));
        }
        break;
      case kTo:
        if (!readOutputFormat(optarg, options.conversion)) {
          return usageError(std::move(options),
                            formatText(tr("invalid output format '%@': wav, aiff or flac is needed"), {optarg}));
        }
        break;
      case kFlacLevel:
        if (std::strlen(optarg) != 1 || optarg[0] < '0' || optarg[0] > '8') {
          return usageError(std::move(options),
                            formatText(tr("invalid FLAC level '%@': a whole number from 0 to 8 is needed"), {optarg}));
        }
        options.conversion.flacLevel = optarg[0] - '0';
        flacLevelGiven = true;
        break;
      case kInfo:
        options.action = Options::Action::info;
        break;
      case kJson:
        options.json = true;
        break;
      case 'q':
        options.quiet = true;
        break;
      case 'h':
        options.action = Options::Action::help;
        return options;
      case kVersion:
        options.action = Options::Action::version;
        return options;
      default:
        return usageError(std::move(options), optionError(result, storage[static_cast<std::size_t>(element)], optopt));
    }
  }
  // What follows "--" is paths only.
  for (int i = optind; i < argc; ++i) options.paths.push_back(textPath(storage[static_cast<std::size_t>(i)]));

  if (options.action == Options::Action::info) {
    // Options that decide where outputs go mean nothing when none are written.
    const std::pair<bool, const char*> outputOptions[] = {
        {options.output.useSubfolder, "--subfolder"},
        {options.output.overwrite, "--overwrite"},
        {options.output.skipExisting, "--skip-existing"},
        {!options.outputDir.empty(), "--output-dir"},
    };
    for (const auto& [given, name] : outputOptions) {
      if (given) return usageError(std::move(options), formatText(tr("%@ cannot be combined with --info"), {name}));
    }
  }
  if (flacLevelGiven && options.conversion.outputFormat != SoundFormat::flac) {
    return usageError(std::move(options), tr("--flac-level can only be used with --to flac"));
  }
  if (options.output.skipExisting && options.output.overwrite) {
    return usageError(std::move(options), tr("--skip-existing cannot be combined with --overwrite"));
  }
  if (options.paths.empty()) return usageError(std::move(options), tr("no files or folders given"));
  return options;
}

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// The columns a UTF-8 text takes: one per code point.
std::size_t columns(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuationByte(c); }));
}

// One line broken at blanks into lines of at most width columns where it
// can be; the lines after the first start with indent blanks.
std::string wrappedLine(std::string_view line, std::size_t width, std::size_t indent) {
  constexpr std::size_t kNone = std::string_view::npos;
  const auto breakBefore = [&](std::size_t i) { return line[i] == ' ' && i > 0 && line[i - 1] != ' '; };
  std::string out;
  std::size_t start = 0;       // where the current output line's text begins
  std::size_t used = 0;        // its columns so far
  std::size_t breakAt = kNone; // its last blank after a word
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (continuationByte(line[i])) continue;
    if (i > start && breakBefore(i)) breakAt = i;
    if (++used <= width || breakAt == kNone) continue;
    out.append(line.substr(start, breakAt - start));
    out += '\n';
    out.append(indent, ' ');
    start = breakAt;
    while (start < line.size() && line[start] == ' ') ++start;
    breakAt = kNone;
    if (start > i) {
      i = start - 1;
      used = indent;
      continue;
    }
    used = indent + columns(line.substr(start, i + 1 - start));
    for (std::size_t j = start + 1; j <= i; ++j) {
      if (breakBefore(j)) breakAt = j;
    }
  }
  out.append(line.substr(start));
  return out;
}

// Each line of text within width columns where it can be; an option's
// description (a line that starts with a blank) goes on below its column.
std::string wrapped(const std::string& text, std::size_t width) {
  constexpr std::size_t kOptionColumn = 16;
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    out += wrappedLine(line, width, line.rfind(' ', 0) == 0 ? kOptionColumn : 0);
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string usageText() {
  std::string text;
  text += tr("Usage: korvalt-convert [--subfolder] [--overwrite] PATH...");
  text += "\n";
  text += tr("  or:  korvalt-convert [OPTION]... PATH...");
  text += "\n";
  text += tr("  or:  korvalt-convert --info [--json] [--keep-text] PATH...");
  text += "\n";
  text += tr("Converts WAV files to AIFF and AIFF files to WAV, keeping loops, markers and instrument data.");
  text += "\n";
  text += tr("Folders are searched recursively for .wav, .wave, .aif, .aiff and .aifc files.");
  text += "\n";
  text += tr("A file named on the command line is converted by its content, whatever its extension.");
  text += "\n\n";
  // Options wider than the first column put their text on the next line.
  text += tr("  --subfolder   write each output into an \"AIFF\" or \"WAV\" folder beside its source");
  text += "\n";
  text += tr("  --overwrite   replace an existing output file instead of taking a numbered name");
  text += "\n";
  text += "  --skip-existing\n                ";
  text += tr("leave a file alone when its output name exists (not with --overwrite)");
  text += "\n";
  text += "  --output-dir=DIR\n                ";
  text += tr("write the outputs below DIR, keeping the folders below each folder given");
  text += "\n";
  text += tr("  --keep-text   keep marker names, cue labels and title, artist, copyright and comment");
  text += "\n";
  text += "  --extra-formats\n                ";
  text += tr("also convert floating-point WAV and AIFF-C files, and RF64, BW64 and RIFX files");
  text += "\n";
  text += tr("  --to=FORMAT   write every output as wav, aiff or flac; FLAC files are then converted too (flac: back to the format they came from)");
  text += "\n";
  text += "  --flac-level=N\n                ";
  text += tr("FLAC compression from 0 (fastest) to 8 (smallest); the default is 5");
  text += "\n";
  text += tr("  -j, --jobs=N  convert up to N files at once (default: the number of cores, at most 8)");
  text += "\n";
  text += tr("  -q, --quiet   show no progress bar and no closing line");
  text += "\n";
  text += tr("  --info        describe each file (format, loops, markers, instrument data, text, chunks, warnings) instead of converting it");
  text += "\n";
  text += tr("  --json        print one JSON array on standard output, one object per file, instead of the report lines or descriptions");
  text += "\n";
  text += tr("  -h, --help    show this help and exit");
  text += "\n";
  text += tr("  --version     show the version and exit");
  text += "\n\n";
  text += tr("Exit status: 0 when every file was converted, 1 when a file failed or a path could not be used, 2 for a usage error or when no file was found, 130 when interrupted.");
  text += "\n";
  text += tr("With --info: 0 when every file was read, 1 when one could not be, 2 when no file was found.");
  text += "\n";
  return wrapped(text, kHelpColumns);
}

}  // namespace korvalt::cli
