#include "progress_bar.h"

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressLine(c.name, c.fraction, c.width), c.expected) << c.name << " " << c.fraction << " " << c.width;
  }
}

}  // namespace
}  // namespace korvalt::cli
