#pragma once
// A converter that must reject its source is run towards a new folder and
// towards an existing file: it raises the expected error, creates no folder
// and leaves the existing file as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/conversion_error.h"
#include "engine/wav_to_aiff.h"
#include "tests/support/temp_dir.h"

namespace korvalt::test {

using Converter = ConversionResult (*)(const std::filesystem::path&, const OutputTarget&, const ProgressCallback&,
                                       const ConversionOptions&);

// error: the expected ConversionError, or none for a system error with errnoValue.
inline void expectRejectedWithoutChange(Converter convert, const TempDir& dir, const std::filesystem::path& source,
                                        const std::string& outputName, const std::optional<ConversionError>& error,
                                        int errnoValue) {
  namespace fs = std::filesystem;
  const fs::path existing = dir / ("existing-" + outputName);
  writeFile(existing, std::string("old"));
  for (const fs::path& output : {dir / "new" / "folder" / outputName, existing}) {
    try {
      convert(source, output, nullptr, {});
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
      ASSERT_TRUE(error) << e.errorDescription();
      EXPECT_EQ(e, *error) << e.errorDescription();
    } catch (const fs::filesystem_error& e) {
      ASSERT_FALSE(error) << e.what();
      EXPECT_EQ(e.code().value(), errnoValue);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "new"));
  EXPECT_EQ(readFile(existing), Bytes({'o', 'l', 'd'}));
}

}  // namespace korvalt::test
