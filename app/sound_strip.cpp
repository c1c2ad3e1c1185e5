/*
 * Paints one sound as a strip: tinted loops at the back, the waveform over them, then loop names,
 * marker lines with their names, and bars for marked regions along the bottom edge. Frame
 * positions become pixels through frameX, on an axis whose length is set from outside, so strips
 * of equal width and axis line up. The setters only store and ask for a repaint; spans and marks
 * are worked out anew from the sound when asked for. Parts of the overview that are still being
 * filled stay blank.
 */
#include "app/sound_strip.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "app/sound_facts.h"

namespace korvalt {

namespace {

// Sustain (the first loop) and release (the second) in colours that stay
// apart on light and dark backgrounds; further loops take turns.
QColor loopColour(std::size_t index) {
  // The low alpha values let the background show through the tint. A fourth loop gets the first
  // colour again.
  static const QColor colours[] = {QColor(40, 140, 255, 70), QColor(255, 150, 30, 80), QColor(60, 190, 90, 70)};
  return colours[index % std::size(colours)];
}

constexpr int kRegionBar = 6;

// A name over the waveform, on a veil of the background so that it reads.
void drawLabel(QPainter& painter, const QPoint& baseline, const QString& text, const QPalette& palette) {
  const QFontMetrics metrics = painter.fontMetrics();
  // The text is placed by its baseline, so the box starts one ascent above it; it is a pixel wider
  // than the text on either side.
  QRect box(baseline.x() - 1, baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text) + 2, metrics.height());
  QColor veil = palette.color(QPalette::Base);
  veil.setAlpha(190);
  painter.fillRect(box, veil);
  painter.setPen(palette.color(QPalette::Text));
  painter.drawText(baseline, text);
}

}  // namespace

SoundStrip::SoundStrip(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

// The sound is kept as a plain pointer and must outlive its use here; nullptr leaves just the
// background. The overview is shared, so the strip keeps it alive.
void SoundStrip::setSound(const Sound* sound, std::shared_ptr<const SoundOverview> overview) {
  m_sound = sound;
  m_overview = std::move(overview);
  update();
}

void SoundStrip::setAxisFrames(std::uint64_t frames) {
  m_axisFrames = frames;
  update();
}

// Maps a frame to the nearest pixel edge: on an axis of 1000 frames and a width of 800, frame 250
// lies at 200. Frames past the axis are held at the right edge, and an axis of 0 puts everything
// at 0, which also avoids a division by zero.
int SoundStrip::frameX(std::uint64_t frame) const {
  if (m_axisFrames == 0) return 0;
  const double share = static_cast<double>(std::min(frame, m_axisFrames)) / static_cast<double>(m_axisFrames);
  return static_cast<int>(share * width() + 0.5);
}

QVector<SoundStrip::Span> SoundStrip::loopSpans() const {
  QVector<Span> spans;
  if (m_sound == nullptr) return spans;
  for (const SoundLoop& loop : m_sound->loops) {
    // At least one pixel wide, so a loop of a few frames in a long sound does not vanish.
    spans.push_back(
        {frameX(loop.start), std::max(frameX(loop.end), frameX(loop.start) + 1), loopLabel(*m_sound, loop)});
  }
  return spans;
}

QVector<SoundStrip::Mark> SoundStrip::markerMarks() const {
  QVector<Mark> marks;
  if (m_sound == nullptr) return marks;
  for (const SoundMarker& marker : m_sound->markers)
    marks.push_back({frameX(marker.position), markerLabel(*m_sound, marker)});
  return marks;
}

QVector<SoundStrip::Span> SoundStrip::regionSpans() const {
  QVector<Span> spans;
  if (m_sound == nullptr) return spans;
  for (const SoundMarker& marker : m_sound->markers) {
    // A marker without a length is a point and gets no bar, only its line from markerMarks.
    if (marker.regionLength == 0) continue;
    const int left = frameX(marker.position);
    spans.push_back(
        {left, std::max(frameX(marker.position + marker.regionLength), left + 1), markerLabel(*m_sound, marker)});
  }
  return spans;
}

void SoundStrip::paintWaveform(QPainter& painter, const QRect& lane, std::int64_t channel) const {
  const SoundOverview& overview = *m_overview;
  const double middle = lane.top() + lane.height() / 2.0;
  const double half = lane.height() / 2.0;
  painter.setPen(QPen(palette().color(QPalette::Text), 1));
  // A sound shorter than the axis ends at its own share of the width. When this is 0 the loop does
  // not run, so the divisions by right are never reached.
  const int right = std::min(frameX(overview.frames()), lane.right() + 1);
  for (int x = 0; x < right; ++x) {
    // The columns whose first frame falls in this pixel, at least one.
    const auto columns = static_cast<double>(overview.columns());
    // With 1000 columns on 400 pixels, pixel 0 takes columns 0 and 1, and pixel 1 takes 2 to 4.
    // With 100 columns, pixel 1 would get an empty range, and the max gives it column 0.
    const auto first = static_cast<std::int64_t>(static_cast<double>(x) / right * columns);
    const auto end = std::max(first + 1, static_cast<std::int64_t>(static_cast<double>(x + 1) / right * columns));
    float low = 1.0F;
    float high = -1.0F;
    for (std::int64_t column = first; column < end && column < overview.columns(); ++column) {
      // Other threads may still be filling the overview, so a column's range is read only once it
      // is ready.
      if (!overview.ready(column)) continue;
      const LevelRange range = overview.range(channel, column);
      low = std::min(low, range.low);
      high = std::max(high, range.high);
    }
    // The start values are the wrong way round on purpose: if no column was ready, low is still
    // above high and nothing is drawn.
    if (low > high) continue;
    painter.drawLine(QPointF(x + 0.5, middle - high * half), QPointF(x + 0.5, middle - low * half));
  }
}

void SoundStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  if (m_sound == nullptr) return;
  const QRect wave = rect().adjusted(0, 0, 0, -kRegionBar - 2);

  const QVector<Span> loops = loopSpans();
  for (int i = 0; i < loops.size(); ++i) {
    painter.fillRect(QRect(loops[i].left, wave.top(), loops[i].right - loops[i].left, wave.height()),
                     loopColour(static_cast<std::size_t>(i)));
  }

  if (m_overview && m_overview->channels() > 0) {
    const std::int64_t channels = m_overview->channels();
    for (std::int64_t c = 0; c < channels; ++c) {
      // Both edges come from the same formula, so rounding leaves no gap between lanes: a height
      // of 101 with two channels gives lanes of 50 and 51.
      const int top = wave.top() + static_cast<int>(wave.height() * c / channels);
      const int bottom = wave.top() + static_cast<int>(wave.height() * (c + 1) / channels);
      paintWaveform(painter, QRect(0, top, wave.width(), bottom - top), c);
    }
  }

  const QFontMetrics metrics = fontMetrics();
  // Loop names come after the waveform so that it does not cover them, each a line lower than the
  // one before, so overlapping loops stay legible.
  for (int i = 0; i < loops.size(); ++i) {
    drawLabel(painter, QPoint(loops[i].left + 3, wave.top() + metrics.ascent() + 2 + i * metrics.height()),
              loops[i].label, palette());
  }

  const QColor markerColour(220, 40, 60);
  const QVector<Mark> marks = markerMarks();
  for (int i = 0; i < marks.size(); ++i) {
    painter.setPen(QPen(markerColour, 1));
    painter.drawLine(marks[i].x, wave.top(), marks[i].x, wave.bottom());
    // Names step down so that markers close together stay readable.
    const int baseline = wave.bottom() - 3 - (i % 3) * metrics.height();
    drawLabel(painter, QPoint(marks[i].x + 3, baseline), marks[i].label, palette());
  }

  for (const Span& region : regionSpans()) {
    // The bars fill the bottom kRegionBar pixels; wave stops two pixels above them.
    painter.fillRect(QRect(region.left, height() - kRegionBar, region.right - region.left, kRegionBar), markerColour);
  }
}

}  // namespace korvalt
