#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "report_line.h"

namespace korvalt::cli {

namespace {

constexpr std::size_t kBarCells = 30;
constexpr std::size_t kFallbackWidth = 80;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest prefix of at most columns code points.
std::string firstColumns(const std::string& text, std::size_t columns) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuationByte(text[i])) continue;
    if (count == columns) return text.substr(0, i);
    ++count;
  }
  return text;
}

std::size_t terminalWidth(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kFallbackWidth;
}

}  // namespace

std::string progressLine(const std::string& name, double fraction, std::size_t width) {
  if (!(fraction >= 0.0)) fraction = 0.0;
  fraction = std::min(fraction, 1.0);
  const auto filled = static_cast<std::size_t>(std::floor(fraction * static_cast<double>(kBarCells)));
  const auto percent = static_cast<int>(std::floor(fraction * 100.0));
  std::string line = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] ";
  const std::string number = std::to_string(percent);
  line += std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + "%  ";
  line += printableText(name);
  // The last column stays free so the terminal does not wrap.
  return firstColumns(line, width > 1 ? width - 1 : 0);
}

ProgressBar::ProgressBar(std::FILE* stream, bool wanted)
    : stream_(stream), enabled_(wanted && ::isatty(::fileno(stream)) == 1) {}

void ProgressBar::show(const std::string& name, double fraction) {
  if (!enabled_) return;
  const std::string line = progressLine(name, fraction, terminalWidth(stream_));
  if (line == shown_) return;
  shown_ = line;
  std::fputs(("\r\x1b[K" + line).c_str(), stream_);
  std::fflush(stream_);
}

void ProgressBar::clear() {
  if (!enabled_ || shown_.empty()) return;
  shown_.clear();
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
}

}  // namespace korvalt::cli
