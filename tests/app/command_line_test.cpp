// korvalt's own options, read before Qt starts; and the About box's text.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"

namespace korvalt {
namespace {

// One row: the label for failure messages, the arguments without the program's name, and the
// action they should lead to.
struct LaunchCase {
  const char* name;
  std::vector<std::string> arguments;
  LaunchAction expected;
};

// Arguments are read from left to right and must match in full. Version therefore wins over a
// later help, "--vers" is no option, and what follows "--" counts as a path even if it looks like
// one.
TEST(LaunchAction, TheFirstOwnOptionBeforeADoubleDashDecides) {
  const LaunchCase cases[] = {
      {"nothing", {}, LaunchAction::openWindow},
      {"files only", {"kick.wav", "pads"}, LaunchAction::openWindow},
      {"help", {"--help"}, LaunchAction::help},
      {"short help after a file", {"kick.wav", "-h"}, LaunchAction::help},
      {"version", {"--version"}, LaunchAction::version},
      {"version before help", {"--version", "--help"}, LaunchAction::version},
      {"Qt's own options pass", {"-platform", "offscreen", "-style", "fusion"}, LaunchAction::openWindow},
      {"after a double dash a file", {"--", "--help"}, LaunchAction::openWindow},
      {"not an abbreviation", {"--vers", "--helpme"}, LaunchAction::openWindow},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(launchAction(row.arguments), row.expected);
  }
}

TEST(LaunchAction, HelpNamesTheOptions) {
  const std::string help = launchHelpText();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(help.rfind("Usage: korvalt [PATH...]\n", 0), 0U) << help;
  // The line break and the space pin the whole option to the start of its own line.
  EXPECT_NE(help.find("\n  --help "), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --version "), std::string::npos) << help;
  EXPECT_EQ(help.back(), '\n');
}

TEST(AboutBox, ShowsVersionCopyrightLicenceAndHomepage) {
  const QString text = MainWindow::aboutText();
  // The version and homepage macros must be string literals, since they are joined to their
  // neighbours at compile time.
  for (const QString& part : {QStringLiteral("Korvalt " KORVALT_VERSION), QStringLiteral("The Korvalt developers"),
                              QStringLiteral("License: MIT"),
                              QStringLiteral("<a href=\"" KORVALT_HOMEPAGE "\">" KORVALT_HOMEPAGE "</a>")}) {
    EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
  }
}

}  // namespace
}  // namespace korvalt
