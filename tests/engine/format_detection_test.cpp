/*
 * Checks that detectFormat judges a file by its first twelve bytes: the container id, four size
 * bytes and the form type. Files it does not know must fail with a ConversionError of code
 * unsupported, while a file that cannot be opened must give the system's error. Each test writes
 * its files into a temporary directory of its own.
 */
#include "engine/format_detection.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "engine/conversion_error.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

using test::TempDir;
using test::writeFile;

// Taking the array by reference keeps the zeros inside the text, where a plain pointer would end
// at the first one. N - 1 drops the closing zero.
template <std::size_t N>
std::vector<std::uint8_t> bytesOf(const char (&text)[N]) {
  return {text, text + N - 1};
}

TEST(DetectFormat, ByFirstBytesNotByName) {
  TempDir dir;
  // Names and contents disagree on purpose in some cases. The size field plays no part, and AIFC
  // counts as AIFF.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    SoundFormat format;
  } cases[] = {
      {"a.wav", bytesOf("RIFF\x04\0\0\0WAVE"), SoundFormat::wav},
      {"take.aif", bytesOf("RIFF\0\0\0\0WAVE"), SoundFormat::wav},
      {"Take", bytesOf("FORM\0\0\0\0AIFF"), SoundFormat::aiff},
      {"b.wav", bytesOf("FORM\0\0\0\0AIFCmore"), SoundFormat::aiff},
  };
  for (const auto& c : cases) {
    writeFile(dir / c.name, c.bytes);
    EXPECT_EQ(detectFormat(dir / c.name), c.format) << c.name;
  }
}

TEST(DetectFormat, RejectsShortAndForeignFiles) {
  TempDir dir;
  // "RIFF", four zeros and "WAV" make eleven bytes, one too few. The ids must match in case too.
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
      // Records the failure without throwing, so the catch below cannot swallow it.
      ADD_FAILURE() << "accepted " << path;
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.code(), ConversionError::Code::unsupported);
      // text() is the detail alone, without the beginning that the full message puts before it.
      EXPECT_EQ(e.text(), c.detail);
    }
  }
}

TEST(DetectFormat, PassesSystemErrorsOn) {
  TempDir dir;
  EXPECT_THROW(detectFormat(dir / "missing.wav"), std::system_error);
#ifdef _WIN32
  GTEST_SKIP() << "a file's read permission cannot be taken away on Windows";
#else
  // Root may read a file whatever its permissions, so this part runs only for other users.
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
#endif
}

}  // namespace
}  // namespace korvalt
