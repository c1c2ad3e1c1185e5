#include "format_detection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "conversion_error.h"
#include "temp_dir.h"

namespace korvalt {
namespace {

using test::TempDir;
using test::writeFile;

template <std::size_t N>
std::vector<std::uint8_t> bytesOf(const char (&text)[N]) {
  return {text, text + N - 1};
}

TEST(DetectFormat, ByFirstBytesNotByName) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool isAiff;
  } cases[] = {
      {"a.wav", bytesOf("RIFF\x04\0\0\0WAVE"), false},
      {"take.aif", bytesOf("RIFF\0\0\0\0WAVE"), false},
      {"Take", bytesOf("FORM\0\0\0\0AIFF"), true},
      {"b.wav", bytesOf("FORM\0\0\0\0AIFCmore"), true},
  };
  for (const auto& c : cases) {
    writeFile(dir / c.name, c.bytes);
    EXPECT_EQ(detectFormat(dir / c.name), c.isAiff) << c.name;
  }
}

TEST(DetectFormat, RejectsShortAndForeignFiles) {
  TempDir dir;
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* detail;
  } cases[] = {
      {{}, "file is too short"},
      {bytesOf("RIFF\0\0\0\0WAV"), "file is too short"},
      {bytesOf("RIFX\0\0\0\0WAVE"), "neither WAV nor AIFF"},
      {bytesOf("RF64\0\0\0\0WAVE"), "neither WAV nor AIFF"},
      {bytesOf("riff\0\0\0\0WAVE"), "neither WAV nor AIFF"},
      {bytesOf("Form\0\0\0\0AIFF"), "neither WAV nor AIFF"},
      {{0x80, 'R', 'I', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "neither WAV nor AIFF"},
  };
  int i = 0;
  for (const auto& c : cases) {
    const auto path = dir / ("f" + std::to_string(i++));
    writeFile(path, c.bytes);
    try {
      detectFormat(path);
      ADD_FAILURE() << "accepted " << path;
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.code(), ConversionError::Code::unsupported);
      EXPECT_EQ(e.text(), c.detail);
    }
  }
}

TEST(DetectFormat, PassesSystemErrorsOn) {
  TempDir dir;
  EXPECT_THROW(detectFormat(dir / "missing.wav"), std::system_error);
  if (::geteuid() != 0) {
    writeFile(dir / "locked.wav", bytesOf("RIFF\0\0\0\0WAVE"));
    std::filesystem::permissions(dir / "locked.wav", std::filesystem::perms::none);
    try {
      detectFormat(dir / "locked.wav");
      ADD_FAILURE() << "read a file without permission";
    } catch (const std::system_error& e) {
      EXPECT_EQ(errorMessage(e), "Permission denied");
    }
  }
}

TEST(OutputLocation, NamesAndSubfolders) {
  TempDir dir;
  const auto& d = dir.path();
  const struct {
    const char* source;
    bool isAiff, sub;
    std::filesystem::path expected;
  } cases[] = {
      {"Take.wav", false, false, d / "Take.aif"},
      {"Take.wav", false, true, d / "AIFF" / "Take.aif"},
      {"Take.aiff", true, false, d / "Take.wav"},
      {"Take.aiff", true, true, d / "WAV" / "Take.wav"},
      {"Take", true, false, d / "Take.wav"},
      {"a.b.c.wav", false, false, d / "a.b.c.aif"},
      {"take.01.wav", false, false, d / "take.01.aif"},
      {".hidden", false, false, d / ".hidden.aif"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outputLocation(d / c.source, c.isAiff, c.sub, false), c.expected) << c.source;
    EXPECT_FALSE(std::filesystem::exists(d / "AIFF"));
  }
}

TEST(OutputLocation, ExistingEntriesAndTheSourceItself) {
  TempDir dir;
  const auto& d = dir.path();
  writeFile(d / "Take.wav", bytesOf("RIFF"));
  writeFile(d / "Take.aif", bytesOf("old"));
  EXPECT_EQ(outputLocation(d / "Take.wav", false, false, false), d / "Take (1).aif");
  EXPECT_EQ(outputLocation(d / "Take.wav", false, false, true), d / "Take.aif");
  writeFile(d / "Take (1).aif", bytesOf("old"));
  EXPECT_EQ(outputLocation(d / "Take.wav", false, false, false), d / "Take (2).aif");

  // A WAV file named like its output: never its own output.
  writeFile(d / "Mix.aif", bytesOf("RIFF"));
  EXPECT_EQ(outputLocation(d / "Mix.aif", false, false, false), d / "Mix (1).aif");
  EXPECT_EQ(outputLocation(d / "Mix.aif", false, false, true), d / "Mix (1).aif");
  // The same with another spelling of the same path.
  std::filesystem::create_directory(d / "sub");
  EXPECT_EQ(outputLocation(d / "sub" / ".." / "Mix.aif", false, false, true), d / "sub" / ".." / "Mix (1).aif");
  writeFile(d / "Mix (1).aif", bytesOf("x"));
  EXPECT_EQ(outputLocation(d / "Mix.aif", false, false, true), d / "Mix (1).aif");

  // A folder counts as an entry, and so does a dangling link.
  std::filesystem::create_directory(d / "Kick.aif");
  EXPECT_EQ(outputLocation(d / "Kick.wav", false, false, false), d / "Kick (1).aif");
  std::filesystem::create_symlink(d / "nowhere", d / "Snare.aif");
  EXPECT_EQ(outputLocation(d / "Snare.wav", false, false, false), d / "Snare (1).aif");
}

}  // namespace
}  // namespace korvalt
