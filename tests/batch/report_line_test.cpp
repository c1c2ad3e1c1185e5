/*
 * Checks the report lines of a conversion, first as text built from hand-made results and errors,
 * then as the outcome of real conversions in a temporary folder. The text tests call successLine,
 * failureLine and skippedLine directly and touch no files. The ConvertAndReport tests write small
 * WAV files, run convertAndReport or convertAndReportFile and compare the returned line, and often
 * the folder listing, with what is expected. Several of them convert more than once in the same
 * folder, so an earlier output decides a later name and the order of the calls matters.
 */
#include "batch/report_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tests/support/chunk_builder.h"
#include "engine/conversion_error.h"
#include "tests/support/hostile_names.h"
#include "platform/path_text.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;

// The second code point asks for the plain text form of the sign instead of an emoji, so an
// expected line must hold both, six bytes in all.
const std::string kWarning = "\xE2\x9A\xA0\xEF\xB8\x8E";  // U+26A0 U+FE0E
const std::string kCross = "\xE2\x9C\x97";                 // U+2717

// Only the last part of the output path is shown: /music/AIFF/kick (1).aif gives kick (1).aif. An
// empty summary keeps its brackets, and each warning brings its own line feed and indent before
// it, so the text never ends in a line feed.
TEST(SuccessLine, PiecesAndOneLinePerWarning) {
  const struct {
    ConversionResult result;
    const char* expected;
  } cases[] = {
      {{"/music/AIFF/kick (1).aif", "16-bit, mono, 44100 Hz", {}}, "kick.wav => kick (1).aif  [16-bit, mono, 44100 Hz]"},
      {{"/music/kick.aif", "", {}}, "kick.wav => kick.aif  []"},
      {{"/x/kick.aif",
        "24-bit, stereo, 48000 Hz, 2 loops",
        {"Loop 1: first warning.", "Second – warning."}},
       "kick.wav => kick.aif  [24-bit, stereo, 48000 Hz, 2 loops]\n   \xE2\x9A\xA0\xEF\xB8\x8E Loop 1: first "
       "warning.\n   \xE2\x9A\xA0\xEF\xB8\x8E Second – warning."},
  };
  for (const auto& c : cases) EXPECT_EQ(successLine("kick.wav", c.result), c.expected);
}

TEST(FailureLine, MessageOfEachKindOfError) {
  const struct {
    // Held as exception_ptr so that one table can mix unrelated exception types.
    std::exception_ptr error;
    std::string message;
  } cases[] = {
      {std::make_exception_ptr(ConversionError(ConversionError::Code::notRIFF)),
       ConversionError(ConversionError::Code::notRIFF).errorDescription()},
      {std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category(), "write")),
       std::generic_category().message(ENOSPC)},
      {std::make_exception_ptr(
           fs::filesystem_error("open", "/a/b.wav", std::error_code(EACCES, std::generic_category()))),
       std::generic_category().message(EACCES)},
      {std::make_exception_ptr(std::runtime_error("odd")), "odd"},
  };
  // The whole line is compared, so for system errors the "write", "open" and /a/b.wav given to the
  // constructors must not show up beside the message of the code.
  for (const auto& c : cases) {
    EXPECT_EQ(failureLine("b.wav", c.error), kCross + " b.wav: " + c.message);
  }
  // The first row compares the description with itself and would pass if it were empty; this rules
  // that out.
  EXPECT_NE(ConversionError(ConversionError::Code::notRIFF).errorDescription(), "");
}

TEST(ReportLines, HostileNamesStayOnOneLineWithoutSequences) {
  // C2 9B is U+009B, a single control character in two bytes, and must give one question mark, not
  // two. With the line feed and the escape, three controls become a?b?[2J?.wav.
  const std::string name = "a\nb\x1b[2J\xC2\x9B" ".wav";
  const ConversionResult result{textPath("/x/a\nb\x1b[2J\xC2\x9B" ".aif"), "16-bit, mono, 44100 Hz", {"Marker \"\x1b]0;t\x07\" renamed."}};
  EXPECT_EQ(successLine(name, result),
            "a?b?[2J?.wav => a?b?[2J?.aif  [16-bit, mono, 44100 Hz]\n   " + kWarning + " Marker \"?]0;t?\" renamed.");
  // The expected reason is made from a path that already has its question mark, so the wording of
  // the description is not fixed here.
  EXPECT_EQ(failureLine(name, std::make_exception_ptr(ConversionError::writeFailed("/x/\x1b[2J.aif"))),
            kCross + " a?b?[2J?.wav: " + ConversionError::writeFailed("/x/?[2J.aif").errorDescription());
}

// Names from the file system and texts from the files, in every part of
// the lines.
TEST(ReportLines, InvalidUtf8AndDirectionControlsShowAsQuestionMarks) {
  for (const auto& c : test::hostileNames()) {
    SCOPED_TRACE(c.what);
    const ConversionResult result{textPath("/x/out.aif"), "16-bit, " + c.name, {"Marker \"" + c.name + "\" renamed."}};
    EXPECT_EQ(successLine(c.name, result),
              c.shown + " => out.aif  [16-bit, " + c.shown + "]\n   " + kWarning + " Marker \"" + c.shown + "\" renamed.");
    // Here the reason is passed as text instead of as an exception, which lets the hostile name
    // stand in the reason too.
    EXPECT_EQ(failureLine(c.name, "no " + c.name), kCross + " " + c.shown + ": no " + c.shown);
    EXPECT_EQ(skippedLine(c.name, textPath("/x/out.aif")), "\xE2\x80\x93 " + c.shown + ": skipped, out.aif exists");
  }
}

// One frame is two bytes, so 100 frames give 200 data bytes. The fmt values must stay 16-bit,
// mono, 44100 Hz, because the expected summaries are written out by hand.
test::Bytes monoWav(std::size_t frames) {
  return test::ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(1, 44100, 16))
      .chunk("data", test::Bytes(frames * 2, 0x11))
      .build();
}

// The list holds folders as well as files, by their path below folder, so even an empty folder
// left by a failed conversion would show.
std::vector<std::string> namesIn(const fs::path& folder) { return test::entriesBelow(folder); }

TEST(ConvertAndReport, OutcomeBecomesTheLine) {
  test::TempDir dir;
  test::writeFile(dir / "good.wav", monoWav(100));
  test::writeFile(dir / "text.wav", std::string("not audio at all"));
  EXPECT_EQ(convertAndReport(dir / "good.wav", {}, {}, nullptr), "good.wav => good.aif  [16-bit, mono, 44100 Hz]");
  // The output of the call above lies beside the source, so the name is still free in AIFF and
  // gets no number.
  EXPECT_EQ(convertAndReport(dir / "good.wav", {.useSubfolder = true}, {}, nullptr),
            "good.wav => good.aif  [16-bit, mono, 44100 Hz]");
  EXPECT_TRUE(fs::exists(dir / "AIFF" / "good.aif"));

  const auto failed = convertAndReportFile(dir / "missing.wav", {}, {}, nullptr);
  EXPECT_FALSE(failed.converted);
  EXPECT_EQ(failed.line, kCross + " missing.wav: " + std::generic_category().message(ENOENT));
  const auto rejected = convertAndReportFile(dir / "text.wav", {}, {}, nullptr);
  EXPECT_FALSE(rejected.converted);
  // Only the start of the line is compared, as the reason is the converter's own text; rfind from
  // position 0 can match nowhere else.
  EXPECT_EQ(rejected.line.rfind(kCross + " text.wav: ", 0), 0U) << rejected.line;
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"AIFF", "AIFF/good.aif", "good.aif", "good.wav", "text.wav"}));
}

// A taken output name with skipExisting: a skipped line, nothing written; the
// source itself does not count as the output's name.
TEST(ConvertAndReport, SkipExistingLeavesTakenNamesAlone) {
  const std::string kDash = "\xE2\x80\x93";  // U+2013
  test::TempDir dir;
  test::writeFile(dir / "a.wav", monoWav(100));
  test::writeFile(dir / "a.aif", std::string("old"));
  // WAV content under an .aif name: the output it asks for would have the name of the source
  // itself.
  test::writeFile(dir / "Mix.aif", monoWav(100));
#ifdef _WIN32
  // A control character cannot be in a Windows name; a C1 one can.
  const std::string kStray = "b\xC2\x9B";
#else
  const std::string kStray = "b\x1b";
#endif
  test::writeFile(dir.path() / textPath(kStray + ".wav"), monoWav(100));
  // The folder stands in AIFF only, so the same source is skipped with useSubfolder and converted
  // without it further down.
  fs::create_directories(dir.path() / "AIFF" / textPath(kStray + ".aif"));
  const OutputChoices skip{.skipExisting = true};

  const auto skipped = convertAndReportFile(dir / "a.wav", skip, {}, nullptr);
  EXPECT_EQ(skipped.line, kDash + " a.wav: skipped, a.aif exists");
  EXPECT_TRUE(skipped.skipped);
  EXPECT_FALSE(skipped.converted);
  // Reading back the three bytes shows that the taken file was left alone and not merely reported
  // as such.
  EXPECT_EQ(test::readFile(dir / "a.aif"), (test::Bytes{'o', 'l', 'd'}));

  const auto named = convertAndReportFile(dir / "Mix.aif", skip, {}, nullptr);
  EXPECT_EQ(named.line, "Mix.aif => Mix (1).aif  [16-bit, mono, 44100 Hz]");
  EXPECT_TRUE(named.converted);
  EXPECT_FALSE(named.skipped);
  // The call above made Mix (1).aif. The source's own name is passed over again, and the next name
  // is now taken, which skips the file instead of going on to a second number.
  EXPECT_EQ(convertAndReportFile(dir / "Mix.aif", skip, {}, nullptr).line, kDash + " Mix.aif: skipped, Mix (1).aif exists");

  // A folder at the name counts, in the subfolder too; names are escaped.
  EXPECT_EQ(convertAndReport(dir.path() / textPath(kStray + ".wav"), {.useSubfolder = true, .skipExisting = true}, {},
                             nullptr),
            kDash + " b?.wav: skipped, b?.aif exists");
  EXPECT_EQ(convertAndReport(dir.path() / textPath(kStray + ".wav"), skip, {}, nullptr),
            "b?.wav => b?.aif  [16-bit, mono, 44100 Hz]");

  // A file that fails before the name is looked at still fails.
  const auto missing = convertAndReportFile(dir / "missing.wav", skip, {}, nullptr);
  EXPECT_FALSE(missing.skipped);
  EXPECT_EQ(missing.line, kCross + " missing.wav: " + std::generic_category().message(ENOENT));
}

// Neither out nor out/deep exists at first, so the conversion has to create both levels.
TEST(ConvertAndReport, OutputFolderTakesTheOutputAndItsSubfolder) {
  test::TempDir dir;
  test::writeFile(dir / "src" / "a.wav", monoWav(100));
  EXPECT_EQ(convertAndReport(dir / "src" / "a.wav", {.outputFolder = dir / "out" / "deep"}, {}, nullptr),
            "a.wav => a.aif  [16-bit, mono, 44100 Hz]");
  EXPECT_EQ(convertAndReport(dir / "src" / "a.wav", {.useSubfolder = true, .outputFolder = dir / "out"}, {}, nullptr),
            "a.wav => a.aif  [16-bit, mono, 44100 Hz]");
  // Repeats the first call; a.aif is now in out/deep, and without overwrite the new output gets a
  // number.
  EXPECT_EQ(convertAndReport(dir / "src" / "a.wav", {.outputFolder = dir / "out" / "deep"}, {}, nullptr),
            "a.wav => a (1).aif  [16-bit, mono, 44100 Hz]");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out", "out/AIFF", "out/AIFF/a.aif", "out/deep",
                                                           "out/deep/a (1).aif", "out/deep/a.aif", "src",
                                                           "src/a.wav"}));
}

TEST(ConvertAndReport, CancellingProgressPropagatesAndLeavesNothing) {
  test::TempDir dir;
  // Several pieces of sample data, so progress is called before the end.
  test::writeFile(dir / "long.wav", monoWav(3 * 1024 * 1024));
  int calls = 0;
  EXPECT_THROW(convertAndReport(dir / "long.wav", {.useSubfolder = true}, {},
                                [&](double) {
                                  ++calls;
                                  throw ConversionCancelled{};
                                }),
               ConversionCancelled);
  // One call proves that the exception ended the conversion at once; had it been swallowed, later
  // pieces would have raised the count.
  EXPECT_EQ(calls, 1);
  // The empty subfolder may stay behind, but a path such as AIFF/long.aif would fail here.
  for (const auto& name : namesIn(dir.path())) EXPECT_TRUE(name == "long.wav" || name == "AIFF") << name;

  // Any other exception from the callback is a failure of this file.
  const auto line = convertAndReport(dir / "long.wav", {}, {}, [](double) { throw std::runtime_error("stop"); });
  EXPECT_EQ(line, kCross + " long.wav: stop");
}

}  // namespace
}  // namespace korvalt
