#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include "tests/support/hostile_names.h"

namespace korvalt::cli {
namespace {

TEST(ProgressLine, BarPercentAndName) {
  const std::string empty(30, '.');
  const std::string full(30, '#');
  const struct {
    std::string name;
    double fraction;
    std::size_t width;
    std::string expected;
  } cases[] = {
      {"kick.wav", 0.0, 80, "[" + empty + "]   0%  kick.wav"},
      {"kick.wav", 0.5, 80, "[" + std::string(15, '#') + std::string(15, '.') + "]  50%  kick.wav"},
      {"kick.wav", 1.0, 80, "[" + full + "] 100%  kick.wav"},
      {"kick.wav", 7.0, 80, "[" + full + "] 100%  kick.wav"},
      {"kick.wav", -1.0, 80, "[" + empty + "]   0%  kick.wav"},
      // Too narrow: the name loses its end, and the last column stays free.
      {"kick.wav", 1.0, 44, "[" + full + "] 100%  kick"},
      {"kick.wav", 1.0, 2, "["},
      {"kick.wav", 1.0, 0, ""},
      // Code points, not bytes, fill the columns; an escape cannot reach the terminal.
      {"\xC3\xA4\xC3\xB6\xC3\xBC.wav", 1.0, 42, "[" + full + "] 100%  \xC3\xA4\xC3\xB6"},
      {"a\x1b[2Jb\n.wav", 0.0, 80, "[" + empty + "]   0%  a?[2Jb?.wav"},
      // Columns on the screen: a wide character takes two, one that would
      // cross the edge is left out, a combining mark stays with its letter.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav", 1.0, 44, "[" + full + "] 100%  \xE6\x97\xA5\xE6\x9C\xAC"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav", 1.0, 43, "[" + full + "] 100%  \xE6\x97\xA5"},
      {"\xEA\xB0\x80\xF0\x9F\x8E\xB9x.wav", 1.0, 44, "[" + full + "] 100%  \xEA\xB0\x80\xF0\x9F\x8E\xB9"},
      {"\xF0\x9F\x9A\x80\xF0\x9F\xA5\x81x.wav", 1.0, 44, "[" + full + "] 100%  \xF0\x9F\x9A\x80\xF0\x9F\xA5\x81"},
      {"a\xCC\x88o\xCC\x88.wav", 1.0, 41, "[" + full + "] 100%  a\xCC\x88"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressLine(c.name, c.fraction, c.width), c.expected) << c.name << " " << c.fraction << " " << c.width;
  }
}

// The name as the report lines show it, so the widths count valid UTF-8 only.
TEST(ProgressLine, InvalidUtf8AndDirectionControlsShowAsQuestionMarks) {
  const std::string full(30, '#');
  for (const auto& c : test::hostileNames()) {
    EXPECT_EQ(progressLine(c.name, 1.0, 200), "[" + full + "] 100%  " + c.shown) << c.what;
  }
  // "caf?.wav" is eight columns wide.
  EXPECT_EQ(progressLine("caf\xE9.wav", 1.0, 53, "1 B/s"), "[" + full + "] 100%  caf?.w  1 B/s");
}

TEST(ProgressLine, TheTailStaysWhileTheNameGivesWay) {
  const std::string half = "[" + std::string(15, '#') + std::string(15, '.') + "]  50%  ";
  const std::string tail = "12.3 MiB/s, 0:42 left";
  const struct {
    std::size_t width;
    std::string expected;
  } cases[] = {
      {80, half + "kick.wav  " + tail},
      {71, half + "kick.wav  " + tail},
      {70, half + "kick.wa  " + tail},
      {64, half + "k  " + tail},
      {63, half + "kick.wav"},  // no column left for the name: the tail gives way
      {47, half + "kick.wa"},
      {40, half},
      {20, half.substr(0, 19)},
  };
  for (const auto& c : cases) EXPECT_EQ(progressLine("kick.wav", 0.5, c.width, tail), c.expected) << c.width;
  EXPECT_EQ(progressLine("kick.wav", 0.5, 80, ""), progressLine("kick.wav", 0.5, 80));
  EXPECT_EQ(progressLine("k", 0.5, 80, "a\x1b[2J"), half + "k  a?[2J");
  // "日本語.wav" takes ten columns, not seven.
  EXPECT_EQ(progressLine("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav", 0.5, 70, tail),
            half + "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.  " + tail);
}

TEST(ProgressTexts, RateAndTimeLeft) {
  const struct {
    double rate;
    const char* text;
  } rates[] = {
      {0.0, "0 B/s"}, {1023.0, "1023 B/s"}, {1024.0, "1.0 KiB/s"}, {870400.0, "850 KiB/s"},
      {12.34 * 1048576.0, "12.3 MiB/s"}, {1.2 * 1073741824.0, "1.2 GiB/s"}, {-5.0, "0 B/s"},
  };
  for (const auto& r : rates) EXPECT_EQ(rateText(r.rate), r.text) << r.rate;
  const struct {
    double seconds;
    const char* text;
  } times[] = {
      {0.0, "0:00 left"}, {0.2, "0:01 left"}, {42.0, "0:42 left"}, {725.0, "12:05 left"},
      {3723.0, "1:02:03 left"}, {1e12, "99:59:59 left"}, {-1.0, "0:00 left"},
  };
  for (const auto& t : times) EXPECT_EQ(timeLeftText(t.seconds), t.text) << t.seconds;

  EXPECT_EQ(rateAndTimeLeft(0, 100, 5.0), "");
  EXPECT_EQ(rateAndTimeLeft(50, 100, 0.4), "");
  EXPECT_EQ(rateAndTimeLeft(10 * 1048576, 40 * 1048576, 2.0), "5.0 MiB/s, 0:06 left");
  EXPECT_EQ(rateAndTimeLeft(40 * 1048576, 40 * 1048576, 2.0), "20.0 MiB/s, 0:00 left");
}

}  // namespace
}  // namespace korvalt::cli
