/*
 * Checks the helpers that build message texts: formatText fills placeholders from a list,
 * doubleText writes a number, and countText puts a count into a text chosen by its key.
 */
#include "text/texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace korvalt {
namespace {

TEST(FormatText, FillsPlaceholdersInOrderAndNeverExpandsArguments) {
  EXPECT_EQ(formatText("Loop %@ (start %@, end %@)", {"1", "5000", "6000"}), "Loop 1 (start 5000, end 6000)");
  // Inserted text isn't scanned again, so a "%@" inside an argument stays as it is.
  EXPECT_EQ(formatText("a %@ b", {"%@ and 100%"}), "a %@ and 100% b");
  EXPECT_EQ(formatText("no placeholder", {"x"}), "no placeholder");
  EXPECT_EQ(formatText("100% sure %@", {"x"}), "100% sure x");
}

// Numbers start at 1, so with one argument both %3$@ and %0$@ give empty text, while "%$@" has no
// number and stays as written. The twenty nines don't fit in 64 bits and must not wrap round to a
// valid index.
TEST(FormatText, NumberedPlaceholdersPercentSignsAndMissingArguments) {
  const struct {
    const char* format;
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {"%1$@ %2$@ is here, you have %3$@.", {"Korvalt", "2.0", "1.0"}, "Korvalt 2.0 is here, you have 1.0."},
      {"%2$@ before %1$@", {"a", "b"}, "b before a"},
      {"%1$@ and again %1$@", {"x"}, "x and again x"},
      {"100%% sure", {}, "100% sure"},
      {"%@ and %@", {"one"}, "one and "},
      {"%3$@|%0$@|%$@", {"a"}, "||%$@"},
      {"trailing %", {}, "trailing %"},
      {"%99999999999999999999$@", {"a"}, "%99999999999999999999$@"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatText(c.format, c.args), c.text) << c.format;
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
  // Compared exactly, not within a tolerance: the digits must identify this one double.
  EXPECT_EQ(std::strtod(doubleText(third).c_str(), nullptr), third);
}

// No catalog is loaded here, so the key itself is the text, even for 1.
TEST(CountText, EnglishKeyServesEveryCount) {
  EXPECT_EQ(countText("%ld loops", 1), "1 loops");
  EXPECT_EQ(countText("%ld loops", 2), "2 loops");
  EXPECT_EQ(countText("%ld channels", -1), "-1 channels");
  EXPECT_EQ(countText("%ld channels", 123456), "123456 channels");
}

}  // namespace
}  // namespace korvalt
