#include "text/texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "engine/conversion_error.h"
#include "engine/summary.h"
#include "tests/support/environment.h"

namespace korvalt {
namespace {

// Switches the process to the test catalog in German and back.
class GermanCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    bindTextDomains(TEST_LOCALEDIR);
    test::setEnvironment("LANGUAGE", "de");
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  void TearDown() override {
    test::unsetEnvironment("LANGUAGE");
    std::setlocale(LC_ALL, "C");
#if defined(_WIN32) || defined(__APPLE__)
    // The own catalog reader there picks the language once per binding.
    bindTextDomains(TEST_LOCALEDIR);
#endif
  }
};

TEST_F(GermanCatalog, LooksUpTextsPluralsAndFallsBackToEnglish) {
  EXPECT_EQ(tr("mono"), "Mono");
  EXPECT_EQ(tr("stereo"), "stereo");  // not in the catalog
  EXPECT_EQ(countText("%ld loops", 1), "1 Schleife");
  EXPECT_EQ(countText("%ld loops", 2), "2 Schleifen");
  EXPECT_EQ(countText("%ld cue points", 1), "1 cue points");
  EXPECT_EQ(summaryText(16, 1, 44100, std::nullopt, 0, 1, 0, 0), "16-bit, Mono, 44100 Hz, 1 Schleife");
}

TEST_F(GermanCatalog, ErrorMessageFollowsTheLocalizationWhenAskedFor) {
  const ConversionError error = ConversionError::unsupported("0 channels");
  EXPECT_EQ(error.errorDescription(), "Nicht unterstütztes Format: 0 channels");
  test::unsetEnvironment("LANGUAGE");
  std::setlocale(LC_ALL, "C");
#if defined(_WIN32) || defined(__APPLE__)
  // The own catalog reader there picks the language once per binding.
  bindTextDomains(TEST_LOCALEDIR);
#endif
  EXPECT_EQ(error.errorDescription(), "Unsupported format: 0 channels");
}

}  // namespace
}  // namespace korvalt
