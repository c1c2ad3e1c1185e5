/*
 * Feeds tables of command lines to parseArguments and compares the Options it returns with the
 * values in the same row; two further tests read the text from usageText. A bad command line comes
 * back in the result, as Action::usageError with a message in error, so a row can also check the
 * fields filled before the mistake. The loops use EXPECT and stream the arguments, so a failing
 * row names itself and the later rows still run. Abbreviated options are matched against the whole
 * set of long names, so adding an option can make a short spelling used in these tables ambiguous.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/sound_format.h"
#include "platform/path_text.h"

namespace korvalt::cli {
namespace {

using Action = Options::Action;

// Parsing ends at the first word that decides the outcome, and the rows pin what is left in the
// result at that point. In "-s a.wav" the bad option comes first, so paths stays empty, while
// "a.wav --bogus" still holds a.wav. In the same way "--version --bogus" gives the version and no
// error.
TEST(ParseArguments, CommandLines) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    bool useSubfolder;
    bool overwrite;
    // The expected paths are kept as UTF-8 strings, so the rows with names outside ASCII can be
    // written as they are typed. A lone "-" counts as a path, and after "--" so does a word that
    // starts with a dash.
    std::vector<std::string> paths;
  } cases[] = {
      {{"a.wav"}, Action::convert, false, false, {"a.wav"}},
      {{"Grüße.wav", "Łódź", "ドラム.wav"}, Action::convert, false, false, {"Grüße.wav", "Łódź", "ドラム.wav"}},
      {{"--subfolder", "a.wav", "--overwrite", "dir"}, Action::convert, true, true, {"a.wav", "dir"}},
      {{"--overwrite", "-", "x"}, Action::convert, false, true, {"-", "x"}},
      {{"--", "--subfolder", "-x.wav"}, Action::convert, false, false, {"--subfolder", "-x.wav"}},
      {{"a.wav", "--help"}, Action::help, false, false, {"a.wav"}},
      {{"--version", "--bogus"}, Action::version, false, false, {}},
      {{}, Action::usageError, false, false, {}},
      {{"--subfolder"}, Action::usageError, true, false, {}},
      {{"--"}, Action::usageError, false, false, {}},
      {{"a.wav", "--bogus"}, Action::usageError, false, false, {"a.wav"}},
      {{"-s", "a.wav"}, Action::usageError, false, false, {}},
      {{"--subfolder=1", "a.wav"}, Action::usageError, false, false, {}},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    const auto shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.action, c.action) << shown;
    EXPECT_EQ(options.output.useSubfolder, c.useSubfolder) << shown;
    EXPECT_EQ(options.output.overwrite, c.overwrite) << shown;
    std::vector<std::string> paths;
    // Each path is turned back into text before the comparison, which shows that the non-ASCII
    // names survive the way into a filesystem path and out again.
    for (const auto& path : options.paths) paths.push_back(pathText(path));
    EXPECT_EQ(paths, c.paths) << shown;
    // An error text and usageError must go together: the text is empty for convert, help and
    // version, and filled for each usage error.
    EXPECT_EQ(options.error.empty(), c.action != Action::usageError) << shown;
  }
  // The message has to quote the offending word, whatever the wording around it.
  EXPECT_NE(parseArguments({"--bogus"}).error.find("--bogus"), std::string::npos);
}

// A long option may be cut to any prefix that fits just one name, so "--qu", "--sub" and "--over"
// work. Repeating a flag changes nothing: "-qq" is two times -q in one word and still gives quiet.
TEST(ParseArguments, ShortFormsAndAbbreviations) {
  const struct {
    std::vector<std::string> arguments;
    bool useSubfolder;
    bool overwrite;
    bool quiet;
  } cases[] = {
      {{"a.wav"}, false, false, false},
      {{"-q", "a.wav"}, false, false, true},
      {{"a.wav", "--quiet"}, false, false, true},
      {{"--qu", "--sub", "--over", "a.wav"}, true, true, true},
      {{"-qq", "a.wav"}, false, false, true},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    const auto shown = ::testing::PrintToString(c.arguments);
    // The parser's own message is added to the failure output, since a row that should convert but
    // doesn't is explained best by the error it got.
    EXPECT_EQ(options.action, Action::convert) << shown << options.error;
    EXPECT_EQ(options.output.useSubfolder, c.useSubfolder) << shown;
    EXPECT_EQ(options.output.overwrite, c.overwrite) << shown;
    EXPECT_EQ(options.quiet, c.quiet) << shown;
    // The options stand before or after the file name in these rows, and none of them may end up
    // among the paths.
    EXPECT_EQ(options.paths, std::vector<std::filesystem::path>{"a.wav"}) << shown;
  }
}

// An option that needs a value takes the next word whatever it looks like, so "--output-dir
// --subfolder" names a folder called "--subfolder" and leaves the subfolder flag alone. When the
// folder is given twice the last one wins: "--out x" followed by "--output-dir=y" gives y. After
// "--" the word "--out" is a path and takes no value.
TEST(ParseArguments, OutputDirAndSkipExisting) {
  const struct {
    std::vector<std::string> arguments;
    std::string outputDir;
    bool skipExisting;
    std::vector<std::filesystem::path> paths;
  } cases[] = {
      {{"a.wav"}, "", false, {"a.wav"}},
      {{"--output-dir", "out", "a.wav"}, "out", false, {"a.wav"}},
      {{"--output-dir=out dir", "a.wav"}, "out dir", false, {"a.wav"}},
      {{"a.wav", "--out", "x", "--output-dir=y"}, "y", false, {"a.wav"}},
      {{"--output-dir", "--subfolder", "a.wav"}, "--subfolder", false, {"a.wav"}},
      {{"--skip-existing", "a.wav", "--sk"}, "", true, {"a.wav"}},
      {{"--skip-existing", "--subfolder", "--", "--out"}, "", true, {"--out"}},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    const auto shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.action, Action::convert) << shown << options.error;
    EXPECT_EQ(options.outputDir, c.outputDir) << shown;
    EXPECT_EQ(options.output.skipExisting, c.skipExisting) << shown;
    // The parser fills outputDir and leaves the similarly named outputFolder inside output empty,
    // even when a folder was given.
    EXPECT_EQ(options.output.outputFolder, "") << shown;
    EXPECT_EQ(options.paths, c.paths) << shown;
  }
}

// The flag takes no value: "--keep-text=yes" is a usage error and leaves namesAndText as it was,
// so keep is false in that row. After "--" the same word is a path and switches nothing on.
TEST(ParseArguments, KeepText) {
  const struct {
    std::vector<std::string> arguments;
    bool keep;
    Action action;
  } cases[] = {
      {{"a.wav"}, false, Action::convert},
      {{"--keep-text", "a.wav"}, true, Action::convert},
      {{"a.wav", "--keep"}, true, Action::convert},
      {{"--", "--keep-text"}, false, Action::convert},
      {{"--keep-text=yes", "a.wav"}, false, Action::usageError},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    const auto shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.action, c.action) << shown << options.error;
    EXPECT_EQ(options.conversion.namesAndText == NamesAndText::kept, c.keep) << shown;
  }
  EXPECT_EQ(parseArguments({"--keep-text=1", "a.wav"}).error, "option '--keep-text' doesn't allow an argument");
  // The name takes 2 + 11 columns and three blanks fill up to column 16, where the descriptions
  // begin. A change of that column breaks this check.
  EXPECT_NE(usageText().find("\n  --keep-text   "), std::string::npos);
  // Extra formats: off unless given, with or without --info.
  EXPECT_EQ(parseArguments({"a.wav"}).conversion.extraFormats, ExtraFormats::refused);
  EXPECT_EQ(parseArguments({"--extra-formats", "a.wav"}).conversion.extraFormats, ExtraFormats::read);
  EXPECT_EQ(parseArguments({"--extra", "--info", "a.wav"}).conversion.extraFormats, ExtraFormats::read);
  EXPECT_EQ(parseArguments({"--extra-formats=1", "a.wav"}).error, "option '--extra-formats' doesn't allow an argument");
  // With its indent this name is 17 columns wide and passes the description column at 16, so the
  // line ends right after it and the description has to start on the next one.
  EXPECT_NE(usageText().find("\n  --extra-formats\n"), std::string::npos);
}

// The number may stand in the next word, directly behind the letter, or behind other short flags,
// as in "-qj2". The last one given wins, so "-j 2 -j 7" gives 7. "08" must be read as decimal 8;
// read as octal it would be no number.
TEST(ParseArguments, Jobs) {
  const struct {
    std::vector<std::string> arguments;
    // 0 means that no number was given. It can't be mistaken for a request, because "-j0" is
    // refused.
    int jobs;
  } cases[] = {
      {{"a.wav"}, 0},
      {{"-j", "4", "a.wav"}, 4},
      {{"-j4", "a.wav"}, 4},
      {{"-qj2", "a.wav"}, 2},
      {{"--jobs", "1", "a.wav"}, 1},
      {{"--jobs=64", "a.wav"}, 64},
      {{"--jo=3", "a.wav"}, 3},
      {{"a.wav", "-j", "2", "-j", "7"}, 7},
      {{"-j", "08", "a.wav"}, 8},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    const auto shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.action, Action::convert) << shown << options.error;
    EXPECT_EQ(options.jobs, c.jobs) << shown;
    EXPECT_EQ(options.paths, std::vector<std::filesystem::path>{"a.wav"}) << shown;
  }
}

// --keep-text, -j and -q are accepted together with --info, unlike the options that decide where
// output goes, which are usage errors there. --help beats --info even when it comes second.
TEST(ParseArguments, Info) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    bool json;
  } cases[] = {
      {{"--info", "a.wav"}, Action::info, false},
      {{"a.wav", "--info", "--json"}, Action::info, true},
      {{"--inf", "--js", "a.wav"}, Action::info, true},
      {{"--info", "--keep-text", "-j", "2", "-q", "a.wav"}, Action::info, false},
      {{"--info", "--help", "a.wav"}, Action::help, false},
      {{"--", "--info", "a.wav"}, Action::convert, false},
      // Without --info a conversion reports in JSON.
      {{"--json", "a.wav"}, Action::convert, true},
      {{"a.wav", "--js", "-q"}, Action::convert, true},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    const auto shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.action, c.action) << shown << options.error;
    EXPECT_EQ(options.json, c.json) << shown;
  }
}

// The texts getopt_long itself would print, in the same words.
TEST(ParseArguments, UsageErrorTexts) {
  // Messages about long options give the full name even when the user typed a prefix: "--over=" is
  // reported as '--overwrite', and the empty value behind the "=" still counts as an argument. An
  // unknown or ambiguous word is quoted as typed, value included. In a group such as "-qx" just
  // the letter that failed is named.
  const struct {
    std::vector<std::string> arguments;
    // Compared as a whole, unlike in the other tables. The job numbers cover both ends of the
    // range (0 and 65), trailing letters, an empty value, and 99999999999, which doesn't fit into
    // a 32-bit int and must be refused, not wrapped.
    std::string error;
  } cases[] = {
      {{"--bogus", "a.wav"}, "unrecognized option '--bogus'"},
      {{"--bogus=1", "a.wav"}, "unrecognized option '--bogus=1'"},
      {{"-x", "a.wav"}, "invalid option -- 'x'"},
      {{"-qx", "a.wav"}, "invalid option -- 'x'"},
      {{"--subfolder=1", "a.wav"}, "option '--subfolder' doesn't allow an argument"},
      {{"--over=", "a.wav"}, "option '--overwrite' doesn't allow an argument"},
      {{"-q"}, "no files or folders given"},
      {{"a.wav", "--output-dir"}, "option '--output-dir' requires an argument"},
      {{"a.wav", "--output"}, "option '--output-dir' requires an argument"},
      {{"--output-dir=", "a.wav"}, "the output folder must not be empty"},
      {{"--output-dir", "", "a.wav"}, "the output folder must not be empty"},
      {{"--o=x", "a.wav"}, "option '--o=x' is ambiguous; possibilities: '--overwrite' '--output-dir'"},
      {{"--s", "a.wav"}, "option '--s' is ambiguous; possibilities: '--subfolder' '--skip-existing'"},
      {{"--skip-existing", "--overwrite", "a.wav"}, "--skip-existing cannot be combined with --overwrite"},
      {{"--over", "a.wav", "--skip"}, "--skip-existing cannot be combined with --overwrite"},
      {{"--skip-existing=yes", "a.wav"}, "option '--skip-existing' doesn't allow an argument"},
      {{"a.wav", "-j"}, "option requires an argument -- 'j'"},
      {{"--info", "--subfolder", "a.wav"}, "--subfolder cannot be combined with --info"},
      {{"--over", "--info", "a.wav"}, "--overwrite cannot be combined with --info"},
      {{"--info", "--skip-existing", "a.wav"}, "--skip-existing cannot be combined with --info"},
      {{"--info", "--output-dir", "x", "a.wav"}, "--output-dir cannot be combined with --info"},
      {{"--info", "--json"}, "no files or folders given"},
      {{"a.wav", "--jobs"}, "option '--jobs' requires an argument"},
      {{"-j0", "a.wav"}, "invalid number of jobs '0': a whole number from 1 to 64 is needed"},
      {{"-j", "65", "a.wav"}, "invalid number of jobs '65': a whole number from 1 to 64 is needed"},
      {{"--jobs=", "a.wav"}, "invalid number of jobs '': a whole number from 1 to 64 is needed"},
      {{"--jobs=-1", "a.wav"}, "invalid number of jobs '-1': a whole number from 1 to 64 is needed"},
      {{"-j", "two", "a.wav"}, "invalid number of jobs 'two': a whole number from 1 to 64 is needed"},
      {{"-j", "4x", "a.wav"}, "invalid number of jobs '4x': a whole number from 1 to 64 is needed"},
      {{"-j", "99999999999", "a.wav"}, "invalid number of jobs '99999999999': a whole number from 1 to 64 is needed"},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    EXPECT_EQ(options.action, Action::usageError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.error, c.error) << ::testing::PrintToString(c.arguments);
  }
}

// Checks the help and the parser against each other, so that an option can't be renamed in one of
// them alone.
TEST(UsageText, ListsEveryOption) {
  const std::string help = usageText();
  for (const char* option : {"--subfolder", "--overwrite", "--skip-existing", "--output-dir=DIR", "--keep-text",
                             "--extra-formats", "-j, --jobs=N", "--info", "--json", "-q, --quiet", "-h, --help",
                             "--version"}) {
    // The newline and two blanks tie the match to the start of a help line; a mention of the
    // option inside another description doesn't count.
    EXPECT_NE(help.find("\n  " + std::string(option)), std::string::npos) << option;
  }
  // Every option parses as the help spells it.
  for (const char* line :
       {"--subfolder", "--overwrite", "--skip-existing", "--keep-text", "--extra-formats", "-q", "--quiet"}) {
    EXPECT_EQ(parseArguments({line, "a.wav"}).action, Options::Action::convert) << line;
  }
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(parseArguments({"-h"}).action, Options::Action::help);
}

// Lines longer than a terminal are broken at blanks, descriptions going on
// below their column.
TEST(UsageText, KeepsWithinEightyColumns) {
  const std::string help = usageText();
  std::size_t start = 0;
  // Walks the text newline by newline. Anything behind the last newline would go unchecked, which
  // is why the test above demands that the help ends with one.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = help.substr(start, end - start);
    std::size_t columns = 0;
    // Counts code points: UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ä"
    // (C3 A4) adds one column and not two.
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    EXPECT_LE(columns, kHelpColumns) << line;
    if (!line.empty()) {
      // A break replaces the blank it falls on, so none may be left at the end of the line.
      EXPECT_NE(line.back(), ' ') << line;
    }
  }
  // The first line is 76 columns long, and " text," would bring it to 82, so the break has to fall
  // there.
  EXPECT_NE(help.find("\n  --info        describe each file (format, loops, markers, instrument data,\n"
                      "                text, chunks, warnings) instead of converting it\n"),
            std::string::npos)
      << help;
  // A paragraph outside the option list wraps by the same limit, but goes on at the left edge.
  EXPECT_NE(help.find("\nExit status: 0 when every file was converted, 1 when a file failed or a path\n"
                      "could not be used,"),
            std::string::npos)
      << help;
}

// A refused value leaves the field at its default, so "--flac-level=9" still shows level 5. A
// valid level without "--to flac" is stored first and refused afterwards, hence 3 in those rows:
// whether options fit together can be judged only once they have all been read, since --flac-level
// may come before --to. Format names are case-sensitive.
TEST(ParseArguments, OutputFormatAndFlacLevel) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<SoundFormat> format;
    int level;
    const char* error;  // a part of the usage error; empty for none
  } cases[] = {
      {{"a.wav"}, std::nullopt, 5, ""},
      {{"--to", "flac", "a.wav"}, SoundFormat::flac, 5, ""},
      {{"--to=wav", "a.flac"}, SoundFormat::wav, 5, ""},
      {{"--to", "aiff", "a.flac"}, SoundFormat::aiff, 5, ""},
      {{"--to=flac", "--flac-level=8", "a.wav"}, SoundFormat::flac, 8, ""},
      {{"--flac-level", "0", "--to", "flac", "a.wav"}, SoundFormat::flac, 0, ""},
      {{"--to", "mp3", "a.wav"}, std::nullopt, 5, "'mp3'"},
      {{"--to", "FLAC", "a.wav"}, std::nullopt, 5, "'FLAC'"},
      {{"--to=flac", "--flac-level=9", "a.wav"}, SoundFormat::flac, 5, "'9'"},
      {{"--to=flac", "--flac-level=-1", "a.wav"}, SoundFormat::flac, 5, "'-1'"},
      {{"--flac-level=3", "a.wav"}, std::nullopt, 3, "--to flac"},
      {{"--to=wav", "--flac-level=3", "a.wav"}, SoundFormat::wav, 3, "--to flac"},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    const auto shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.conversion.outputFormat, c.format) << shown;
    EXPECT_EQ(options.conversion.flacLevel, c.level) << shown;
    // The empty text needs its own branch, because find("") succeeds on any string and would prove
    // nothing.
    if (std::string(c.error).empty()) {
      EXPECT_EQ(options.action, Action::convert) << shown << options.error;
    } else {
      EXPECT_EQ(options.action, Action::usageError) << shown;
      EXPECT_NE(options.error.find(c.error), std::string::npos) << shown << options.error;
    }
  }
}

}  // namespace
}  // namespace korvalt::cli
