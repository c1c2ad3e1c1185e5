#pragma once
// The one-line progress display on a terminal's standard error.

#include <cstddef>
#include <cstdio>
#include <string>

namespace korvalt::cli {

// "[#####.....]  50%  name", at most width columns (counted in code points);
// the name loses its end first, control characters show as '?'.
std::string progressLine(const std::string& name, double fraction, std::size_t width);

class ProgressBar {
 public:
  // Draws nothing unless wanted and stream is a terminal.
  ProgressBar(std::FILE* stream, bool wanted);

  void show(const std::string& name, double fraction);
  // Removes the bar so that other output starts on a clean line.
  void clear();

 private:
  std::FILE* stream_;
  bool enabled_;
  std::string shown_;
};

}  // namespace korvalt::cli
