/*
 * Runs the version file tool as a separate process and checks its exit codes and standard output.
 * The first test follows a file through the whole chain: encode the plain text, store the output,
 * decode it again, and check it against two installed versions. The second shows what the tool
 * turns down: 1 when a file cannot be encoded, 2 when the command line is wrong.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

// A status of -1 means that the pipe could not be opened or the tool did not exit normally, for
// instance through a signal.
struct ToolRun {
  int status;
  std::string out;
};

ToolRun run(const std::string& arguments) {
  // The line goes through the shell without quoting, so paths in it must contain no blanks or
  // shell characters. Only standard output reaches the pipe; error messages are discarded.
  const std::string command = std::string(VERSION_FILE_TOOL) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string out;
  char buffer[4096];
  // Appends by count, so zero bytes in the output would be kept; the loop ends when fread delivers
  // nothing more.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose waits for the tool and returns a wait status, from which the exit code still has to be
  // extracted.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(VersionFileTool, PublishesAFileThatTheCheckReads) {
  test::TempDir dir;
  const std::string plain =
      "$APP$:Korvalt\n"
      "$VERMAC$:2.0$\n"
      "$URLMAC$:https://www.korvalt.example/downloads/Korvalt-2.0.dmg$\n"
      "$INFOMAC$:Loops kept#+#Faster \xe2\x80\x93 much$\n"
      "$URLINFO$:https://www.korvalt.example/Korvalt$\n";
  test::writeFile(dir / "plain.txt", plain);
  const ToolRun encoded = run("encode " + (dir / "plain.txt").string());
  ASSERT_EQ(encoded.status, 0);
  EXPECT_EQ(encoded.out.find("Korvalt"), std::string::npos);
  test::writeFile(dir / "downloadversion.txt", encoded.out);

  const std::string published = (dir / "downloadversion.txt").string();
  // Compared byte for byte, including the line breaks between the entries and the UTF-8 dash in
  // the notes.
  EXPECT_EQ(run("decode " + published).out, plain);
  const ToolRun checked = run("check " + published + " --version 1.9 --name Korvalt --layout 1");
  EXPECT_EQ(checked.status, 0);
  // Line breaks inside the notes are printed as a backslash and an n, which keeps each field on
  // its own line.
  EXPECT_EQ(checked.out,
            "neueVersionVorhanden: true\n"
            "warDasEineGueltigeDatei: true\n"
            "newAppVersion: 2.0\n"
            "newReleaseNotes: Korvalt 2.0 Mac\\n" + std::string(62, '-') +
                "\\n \xe2\x80\xa2 Loops kept   [2.0]\\n \xe2\x80\xa2 Faster \xe2\x80\x93 much   [2.0]\\n\n"
                "newDownloadURL: https://www.korvalt.example/downloads/Korvalt-2.0.dmg\n"
                "newWebsiteForProgram: https://www.korvalt.example/Korvalt\n");
  // The installed version equals the published one, so only the product page is filled in. Leaving
  // out --layout is accepted.
  EXPECT_EQ(run("check " + published + " --name Korvalt --version 2.0").out,
            "neueVersionVorhanden: false\n"
            "warDasEineGueltigeDatei: true\n"
            "newAppVersion: \n"
            "newReleaseNotes: \n"
            "newDownloadURL: \n"
            "newWebsiteForProgram: https://www.korvalt.example/Korvalt\n");
}

TEST(VersionFileTool, RefusesTextsThatWouldNotReadBack) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string contents;
  };
  // Three different reasons: a lone E9 byte is not valid UTF-8, U+4E2D is too high for the codec,
  // and "^~3" would decode to something other than what was written.
  const Case cases[] = {
      {"invalid.txt", "caf\xe9"},
      {"cjk.txt", "$INFOMAC$:\xe4\xb8\xad$"},          // U+4E2D, above the codec's limit
      {"token.txt", "$INFOMAC$:see ^~3 here$"},         // reads back as a long form
  };
  for (const Case& c : cases) {
    test::writeFile(dir / c.name, c.contents);
    const ToolRun result = run("encode " + (dir / c.name).string());
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
  }
  EXPECT_EQ(run("encode " + (dir / "missing.txt").string()).status, 1);
  // token.txt exists, so these two calls fail on their options alone: a missing --version, then an
  // unknown layout.
  EXPECT_EQ(run("check " + (dir / "token.txt").string() + " --name Korvalt").status, 2);
  EXPECT_EQ(run("check " + (dir / "token.txt").string() + " --name Korvalt --version 1 --layout 5").status, 2);
  EXPECT_EQ(run("frobnicate x").status, 2);
}

}  // namespace
}  // namespace korvalt
