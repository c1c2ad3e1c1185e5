#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <iterator>
#include <span>

#include "batch/report_line.h"
#include "platform/system.h"
#include "text/texts.h"
#include "text/utf8.h"

namespace korvalt::cli {

namespace {

constexpr std::size_t kBarCells = 30;
constexpr std::size_t kFallbackWidth = 80;

// The character at text[i], which ends at next; a bad step counts as the
// one '?' it is shown as.
char32_t codePointAt(const std::string& text, std::size_t i, std::size_t& next) {
  const Utf8Step step = utf8StepAt(text, i);
  next = i + step.length;
  return step.valid ? step.character : U'?';
}

struct CodeRange {
  char32_t first;
  char32_t last;
};

bool inRanges(char32_t code, std::span<const CodeRange> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

// Columns a code point takes on a terminal: marks that combine with the
// letter before them none, East Asian wide and full-width forms and emoji
// two, everything else one.
std::size_t columnsOfCodePoint(char32_t code) {
  static constexpr CodeRange kCombining[] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
      {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
      {0xFE20, 0xFE2F},
  };
  static constexpr CodeRange kWide[] = {
      {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2E80, 0x303E},   {0x3041, 0x33FF},  {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},  {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF}, {0x1B000, 0x1B2FF},
      {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
      {0x30000, 0x3FFFD},
  };
  if (inRanges(code, kCombining)) return 0;
  return inRanges(code, kWide) ? 2 : 1;
}

// The longest prefix that fills at most columns columns; a combining mark
// stays with the letter before it.
std::string firstColumns(const std::string& text, std::size_t columns) {
  std::size_t used = 0;
  for (std::size_t i = 0, next = 0; i < text.size(); i = next) {
    const std::size_t width = columnsOfCodePoint(codePointAt(text, i, next));
    if (used + width > columns) return text.substr(0, i);
    used += width;
  }
  return text;
}

std::size_t columnsOf(const std::string& text) {
  std::size_t used = 0;
  for (std::size_t i = 0, next = 0; i < text.size(); i = next) used += columnsOfCodePoint(codePointAt(text, i, next));
  return used;
}

std::size_t terminalWidth(std::FILE* stream) {
  const std::size_t columns = platform::terminalColumns(stream);
  return columns > 0 ? columns : kFallbackWidth;
}

std::string barAndPercent(double fraction) {
  if (!(fraction >= 0.0)) fraction = 0.0;
  fraction = std::min(fraction, 1.0);
  const auto filled = static_cast<std::size_t>(std::floor(fraction * static_cast<double>(kBarCells)));
  const auto percent = static_cast<int>(std::floor(fraction * 100.0));
  std::string line = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] ";
  const std::string number = std::to_string(percent);
  line += std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + "%  ";
  return line;
}

// One decimal below 100 units, none above.
std::string scaled(double value, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, value < 100.0 ? "%.1f %s" : "%.0f %s", value, unit);
  return text;
}

}  // namespace

std::string progressLine(const std::string& name, double fraction, std::size_t width) {
  return progressLine(name, fraction, width, {});
}

std::string progressLine(const std::string& name, double fraction, std::size_t width, const std::string& tail) {
  // The last column stays free so the terminal does not wrap.
  const std::size_t columns = width > 1 ? width - 1 : 0;
  const std::string head = barAndPercent(fraction);
  const std::string shownTail = tail.empty() ? std::string() : "  " + printableText(tail);
  std::string line = head + printableText(name);
  // The tail stays while at least one column of the name fits beside it.
  const std::size_t fixed = columnsOf(head) + columnsOf(shownTail);
  if (!shownTail.empty() && !name.empty() && fixed < columns) {
    return firstColumns(line, columns - columnsOf(shownTail)) + shownTail;
  }
  return firstColumns(line, columns);
}

std::string rateText(double bytesPerSecond) {
  if (!(bytesPerSecond >= 0.0)) bytesPerSecond = 0.0;
  if (bytesPerSecond < 1024.0) return std::to_string(static_cast<int>(bytesPerSecond)) + " B/s";
  const char* const units[] = {"KiB/s", "MiB/s", "GiB/s", "TiB/s"};
  double value = bytesPerSecond / 1024.0;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(units)) {
    value /= 1024.0;
    ++unit;
  }
  return scaled(value, units[unit]);
}

std::string timeLeftText(double seconds) {
  if (!(seconds >= 0.0)) seconds = 0.0;
  const auto whole = static_cast<std::uint64_t>(std::ceil(std::min(seconds, 359999.0)));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned long long>(whole / 60 % 60), static_cast<unsigned long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                  static_cast<unsigned long long>(whole % 60));
  }
  return formatText(tr("%@ left"), {text});
}

std::string rateAndTimeLeft(std::uint64_t done, std::uint64_t total, double elapsed) {
  // Below half a second the rate says more about start-up than the disk.
  if (elapsed < 0.5 || done == 0) return {};
  const double rate = static_cast<double>(done) / elapsed;
  const double left = total > done ? static_cast<double>(total - done) / rate : 0.0;
  return rateText(rate) + ", " + timeLeftText(left);
}

namespace {

// A terminal that TERM calls dumb takes no cursor control: no bar there.
bool canRedrawLines() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term) != "dumb";
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, bool wanted)
    : stream_(stream),
      enabled_(wanted && platform::isTerminal(stream) && canRedrawLines()),
      start_(std::chrono::steady_clock::now()) {}

void ProgressBar::show(const std::string& name, std::uint64_t done, std::uint64_t total) {
  if (!enabled_) return;
  const double fraction = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
  const auto now = std::chrono::steady_clock::now();
  const std::size_t width = terminalWidth(stream_);
  const std::string head = progressLine(name, fraction, width);
  // The rate changes with every piece: redrawn a few times a second, at once
  // when the bar, the percentage or the name change.
  if (head == shownHead_ && now - drawn_ < std::chrono::milliseconds(200)) return;
  const std::string tail = rateAndTimeLeft(done, total, std::chrono::duration<double>(now - start_).count());
  const std::string line = progressLine(name, fraction, width, tail);
  shownHead_ = head;
  drawn_ = now;
  if (line == shown_) return;
  shown_ = line;
  std::fputs(("\r\x1b[K" + line).c_str(), stream_);
  std::fflush(stream_);
}

void ProgressBar::clear() {
  if (!enabled_ || shown_.empty()) return;
  shown_.clear();
  shownHead_.clear();
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
}

}  // namespace korvalt::cli
