#pragma once
// What the interop test files share: finding a source, converting a copy of
// it in a fresh folder with the checks every conversion must pass, and the
// sample values a source was written with.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/interop/converter.h"
#include "tests/interop/peers.h"
#include "tests/interop/sources.h"
#include "tests/support/temp_dir.h"

namespace korvalt::interop {

// Skips when the source's writer is not installed, fails when the sources
// were not generated.
#define REQUIRE_SOURCE(name)                                  \
  do {                                                        \
    const std::string why_ = ::korvalt::interop::sourceMissing(name); \
    if (!why_.empty()) {                                      \
      if (why_[0] == '!') FAIL() << why_.substr(1);           \
      GTEST_SKIP() << why_;                                   \
    }                                                         \
  } while (0)

struct Converted {
  std::unique_ptr<test::TempDir> dir;
  std::filesystem::path source;
  std::filesystem::path output;
  ReportEntry entry;
};

// Copies original into a fresh folder and converts it there with
// korvalt-convert. Checks: exit 0, one converted entry for it, the output
// exists under the reported name, the source's bytes are unchanged and no
// hidden file is left. Use with ASSERT_NO_FATAL_FAILURE.
void convertCopy(const std::filesystem::path& original, Converted& result,
                 const std::filesystem::path& copyName = {}, const std::vector<std::string>& options = {});

// The values a sample source was written with, each shifted to the top of
// 32 bits with the bytes dropped that the conversion drops.
std::vector<std::int32_t> writtenSamples(const SampleSource& source);
std::vector<std::int32_t> writtenSamples(const MetadataSource& source);

// Keeps the top (bits + 7) / 8 bytes of every sample.
std::vector<std::int32_t> significantBytes(std::vector<std::int32_t> samples, int bits);

// Compares two sample lists, naming the first difference.
::testing::AssertionResult sameSamples(const std::vector<std::int32_t>& expected,
                                       const std::vector<std::int32_t>& actual);

// Converts the file at path where it lies (its folder must be a test's
// own); returns the output's path. Checks as convertCopy.
void convertInPlace(const std::filesystem::path& path, Converted& result, const std::vector<std::string>& options = {});

// The summary the converter gives for a file without instrument data.
std::string plainSummary(int bits, int channels, std::uint32_t rate);

}  // namespace korvalt::interop
