/*
 * Checks the path outputLocation returns against paths spelled out by hand. The first test varies
 * source name, format and choices in a folder without files, so no name is taken. The second fills
 * its folder step by step, and later expectations count on entries made earlier, so its statements
 * must keep their order.
 */
#include "engine/output_location.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

using test::TempDir;
using test::writeFile;

constexpr SoundFormat kWavToAiff = SoundFormat::aiff;
constexpr SoundFormat kAiffToWav = SoundFormat::wav;
const OutputChoices kBeside{};
const OutputChoices kInSubfolder{.useSubfolder = true};
const OutputChoices kOverwrite{.overwrite = true};

template <std::size_t N>
std::vector<std::uint8_t> bytesOf(const char (&text)[N]) {
  // N counts the literal's closing zero, so N - 1 drops it: "old" gives three bytes.
  return {text, text + N - 1};
}

TEST(OutputLocation, NamesAndSubfolders) {
  TempDir dir;
  const auto& d = dir.path();
  // Only the last extension is replaced, so "take.01.wav" keeps its ".01", and a leading dot
  // belongs to the name: ".hidden" has no extension to replace.
  const struct {
    const char* source;
    SoundFormat format;
    OutputChoices choices;
    std::filesystem::path expected;
  } cases[] = {
      {"Take.wav", kWavToAiff, kBeside, d / "Take.aif"},
      {"Take.wav", kWavToAiff, kInSubfolder, d / "AIFF" / "Take.aif"},
      {"Take.aiff", kAiffToWav, kBeside, d / "Take.wav"},
      {"Take.aiff", kAiffToWav, kInSubfolder, d / "WAV" / "Take.wav"},
      {"Take", kAiffToWav, kBeside, d / "Take.wav"},
      {"a.b.c.wav", kWavToAiff, kBeside, d / "a.b.c.aif"},
      {"take.01.wav", kWavToAiff, kBeside, d / "take.01.aif"},
      {".hidden", kWavToAiff, kBeside, d / ".hidden.aif"},
      {"Take.wav", kWavToAiff, {.outputFolder = d / "out"}, d / "out" / "Take.aif"},
      {"Take.aif", kAiffToWav, {.useSubfolder = true, .outputFolder = d / "out"}, d / "out" / "WAV" / "Take.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outputLocation(d / c.source, c.format, c.choices), c.expected) << c.source;
    // Asking for a path must not create the subfolder, not even when the result lies in it.
    EXPECT_FALSE(std::filesystem::exists(d / "AIFF"));
  }
}

TEST(OutputLocation, ExistingEntriesAndTheSourceItself) {
  TempDir dir;
  const auto& d = dir.path();
  writeFile(d / "Take.wav", bytesOf("RIFF"));
  writeFile(d / "Take.aif", bytesOf("old"));
  EXPECT_EQ(outputLocation(d / "Take.wav", kWavToAiff, kBeside), d / "Take (1).aif");
  EXPECT_EQ(outputLocation(d / "Take.wav", kWavToAiff, kOverwrite), d / "Take.aif");
  writeFile(d / "Take (1).aif", bytesOf("old"));
  EXPECT_EQ(outputLocation(d / "Take.wav", kWavToAiff, kBeside), d / "Take (2).aif");

  // A WAV file named like its output: never its own output.
  writeFile(d / "Mix.aif", bytesOf("RIFF"));
  EXPECT_EQ(outputLocation(d / "Mix.aif", kWavToAiff, kBeside), d / "Mix (1).aif");
  // Overwriting does not extend to the source itself, or the conversion would destroy its own
  // input.
  EXPECT_EQ(outputLocation(d / "Mix.aif", kWavToAiff, kOverwrite), d / "Mix (1).aif");
  // The same with another spelling of the same path.
  std::filesystem::create_directory(d / "sub");
  // The result keeps the folder as the caller spelled it, "sub/.." included.
  EXPECT_EQ(outputLocation(d / "sub" / ".." / "Mix.aif", kWavToAiff, kOverwrite), d / "sub" / ".." / "Mix (1).aif");
  writeFile(d / "Mix (1).aif", bytesOf("x"));
  // "Mix (1).aif" exists but is not the source, so overwriting may take it instead of going on to
  // "Mix (2).aif".
  EXPECT_EQ(outputLocation(d / "Mix.aif", kWavToAiff, kOverwrite), d / "Mix (1).aif");

  // A folder counts as an entry, and so does a dangling link.
  std::filesystem::create_directory(d / "Kick.aif");
  EXPECT_EQ(outputLocation(d / "Kick.wav", kWavToAiff, kBeside), d / "Kick (1).aif");
#ifdef _WIN32
  std::error_code linkError;
  std::filesystem::create_symlink(d / "nowhere", d / "Snare.aif", linkError);
  if (linkError) GTEST_SKIP() << "no symbolic link can be made here: " << linkError.message();
#else
  std::filesystem::create_symlink(d / "nowhere", d / "Snare.aif");
#endif
  // The link's target is missing, so a test that follows links would call this name free.
  EXPECT_EQ(outputLocation(d / "Snare.wav", kWavToAiff, kBeside), d / "Snare (1).aif");
}

}  // namespace
}  // namespace korvalt
