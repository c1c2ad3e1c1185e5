#include "options.h"

#include <gtest/gtest.h>

namespace korvalt::cli {
namespace {

using Action = Options::Action;

TEST(ParseArguments, CommandLines) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    bool useSubfolder;
    bool overwrite;
    std::vector<std::string> paths;
  } cases[] = {
      {{"a.wav"}, Action::convert, false, false, {"a.wav"}},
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
    EXPECT_EQ(std::vector<std::string>(options.paths.begin(), options.paths.end()), c.paths) << shown;
    EXPECT_EQ(options.error.empty(), c.action != Action::usageError) << shown;
  }
  EXPECT_NE(parseArguments({"--bogus"}).error.find("--bogus"), std::string::npos);
}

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
    EXPECT_EQ(options.action, Action::convert) << shown << options.error;
    EXPECT_EQ(options.output.useSubfolder, c.useSubfolder) << shown;
    EXPECT_EQ(options.output.overwrite, c.overwrite) << shown;
    EXPECT_EQ(options.quiet, c.quiet) << shown;
    EXPECT_EQ(options.paths, std::vector<std::filesystem::path>{"a.wav"}) << shown;
  }
}

// The texts getopt_long itself would print, in the same words.
TEST(ParseArguments, UsageErrorTexts) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--bogus", "a.wav"}, "unrecognized option '--bogus'"},
      {{"--bogus=1", "a.wav"}, "unrecognized option '--bogus=1'"},
      {{"-x", "a.wav"}, "invalid option -- 'x'"},
      {{"-qx", "a.wav"}, "invalid option -- 'x'"},
      {{"--subfolder=1", "a.wav"}, "option '--subfolder' doesn't allow an argument"},
      {{"--over=", "a.wav"}, "option '--overwrite' doesn't allow an argument"},
      {{"-q"}, "no files or folders given"},
  };
  for (const auto& c : cases) {
    const auto options = parseArguments(c.arguments);
    EXPECT_EQ(options.action, Action::usageError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.error, c.error) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace korvalt::cli
