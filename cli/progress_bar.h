#pragma once
// The one-line progress display on a terminal's standard error.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvalt::cli {

// "[#####.....]  50%  name", at most width columns (counted in code points);
// the name loses its end first, control characters show as '?'.
std::string progressLine(const std::string& name, double fraction, std::size_t width);

// The same line with tail after the name; the name gives way first, so the
// tail shows whole while it fits with at least one column of the name.
std::string progressLine(const std::string& name, double fraction, std::size_t width, const std::string& tail);

// "512 B/s", "850 KiB/s", "12.3 MiB/s", "1.20 GiB/s".
std::string rateText(double bytesPerSecond);

// "0:42 left", "12:05 left", "1:02:03 left", rounded up to whole seconds.
std::string timeLeftText(double seconds);

// "12.3 MiB/s, 0:42 left" for done of total bytes after elapsed seconds;
// empty while there is too little to judge the rate by.
std::string rateAndTimeLeft(std::uint64_t done, std::uint64_t total, double elapsed);

class ProgressBar {
 public:
  // Draws nothing unless wanted and stream is a terminal that is not
  // TERM=dumb. The rate is
  // measured from here.
  ProgressBar(std::FILE* stream, bool wanted);

  // done of total bytes, with the name of the file being converted.
  void show(const std::string& name, std::uint64_t done, std::uint64_t total);
  // Removes the bar so that other output starts on a clean line.
  void clear();

 private:
  std::FILE* stream_;
  bool enabled_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_;
  std::string shownHead_;  // the line drawn last without its tail
  std::string shown_;
};

}  // namespace korvalt::cli
