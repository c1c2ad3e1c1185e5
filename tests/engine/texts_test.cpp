#include "texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "conversion_error.h"
#include "summary.h"

namespace korvalt {
namespace {

TEST(FormatText, FillsPlaceholdersInOrderAndNeverExpandsArguments) {
  EXPECT_EQ(formatText("Loop %@ (start %@, end %@)", {"1", "5000", "6000"}), "Loop 1 (start 5000, end 6000)");
  EXPECT_EQ(formatText("a %@ b", {"%@ and 100%"}), "a %@ and 100% b");
  EXPECT_EQ(formatText("no placeholder", {"x"}), "no placeholder");
  EXPECT_EQ(formatText("100% sure %@", {"x"}), "100% sure x");
}

TEST(DoubleText, ShortestFormThatReadsBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {44100.0, "44100.0"},
      {22050.5, "22050.5"},
      {8000.4, "8000.4"},
      {0.1, "0.1"},
      {4000000000.0, "4000000000.0"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(doubleText(c.value), c.text) << c.text;
  const double third = 1.0 / 3.0;
  EXPECT_EQ(std::strtod(doubleText(third).c_str(), nullptr), third);
}

TEST(CountText, EnglishKeyServesEveryCount) {
  EXPECT_EQ(countText("%ld loops", 1), "1 loops");
  EXPECT_EQ(countText("%ld loops", 2), "2 loops");
  EXPECT_EQ(countText("%ld channels", -1), "-1 channels");
  EXPECT_EQ(countText("%ld channels", 123456), "123456 channels");
}

// Switches the process to the test catalog in German and back.
class GermanCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    bindTextDomains(TEST_LOCALEDIR);
    setenv("LANGUAGE", "de", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  void TearDown() override {
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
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
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(error.errorDescription(), "Unsupported format: 0 channels");
}

}  // namespace
}  // namespace korvalt
