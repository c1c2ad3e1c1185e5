/*
 * Draws one lane per channel for a run of frames around the seam, which is a dashed line across
 * all lanes. A new splice shows in full and the wheel then narrows or widens the run; both only
 * set m_visible and ask for a repaint. The first frame is not stored but derived from m_visible
 * and the seam, so it can't go stale.
 */
#include "app/splice_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace korvalt {

namespace {

// Each wheel step shows this share of the frames shown before.
constexpr double kZoomStep = 0.8;
// One frame on either side of the seam.
constexpr std::size_t kFewestFrames = 2;
// From this many pixels a frame each sample gets a dot.
constexpr double kDotSpacing = 6.0;

}  // namespace

SpliceView::SpliceView(QWidget* parent) : QWidget(parent) {}

void SpliceView::setSplice(LoopSplice splice) {
  m_splice = std::move(splice);
  m_visible = m_splice.frames.size();
  update();
}

std::size_t SpliceView::firstVisible() const {
  // Centred on the seam, then held inside the splice: of 100 frames with 20 visible, seam 50 gives
  // 40, while seam 95 gives 85, cut to 80. The comparison keeps the unsigned difference from
  // wrapping.
  const std::size_t before = m_visible / 2;
  const std::size_t first = m_splice.seam > before ? m_splice.seam - before : 0;
  return std::min(first, m_splice.frames.size() - std::min(m_visible, m_splice.frames.size()));
}

void SpliceView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0 || m_splice.frames.empty()) {
    event->ignore();
    return;
  }
  const std::size_t total = m_splice.frames.size();
  const double scaled = static_cast<double>(m_visible) * std::pow(kZoomStep, steps);
  std::size_t visible = static_cast<std::size_t>(std::lround(scaled));
  // A step always changes the view while it can.
  if (visible == m_visible) visible = steps > 0 ? m_visible - 1 : m_visible + 1;
  // At two frames a step in rounds 1.6 back to 2, becomes 1 and is raised to 2 here. The inner min
  // keeps the bounds in order for a one-frame splice.
  m_visible = std::clamp(visible, std::min(kFewestFrames, total), total);
  event->accept();
  update();
}

void SpliceView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  if (m_splice.frames.empty() || m_visible == 0) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const std::size_t first = firstVisible();
  const double step = static_cast<double>(width()) / static_cast<double>(m_visible);
  // Frames sit at the middle of their step, so the seam's line falls between two of them.
  const auto xOf = [&](std::size_t i) { return (static_cast<double>(i - first) + 0.5) * step; };

  // The seam between the last frame before it and the first after.
  const double seamX = (static_cast<double>(m_splice.seam) - static_cast<double>(first)) * step;
  painter.setPen(QPen(QColor(220, 40, 60), 1, Qt::DashLine));
  painter.drawLine(QPointF(seamX, 0), QPointF(seamX, height()));

  const auto channels = static_cast<int>(m_splice.levels.size());
  const QColor ink = palette().color(QPalette::Text);
  for (int c = 0; c < channels; ++c) {
    const double top = height() * c / static_cast<double>(channels);
    const double half = height() / (2.0 * channels);
    const double middle = top + half;
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawLine(QPointF(0, middle), QPointF(width(), middle));
    const std::vector<float>& levels = m_splice.levels[static_cast<std::size_t>(c)];
    QPainterPath path;
    // Reads the levels unchecked: each channel needs one for every frame.
    for (std::size_t i = first; i < first + m_visible; ++i) {
      const QPointF point(xOf(i), middle - levels[i] * (half - 2));
      if (i == first) {
        path.moveTo(point);
      } else {
        path.lineTo(point);
      }
    }
    painter.setPen(QPen(ink, 1.5));
    painter.drawPath(path);
    if (step >= kDotSpacing) {
      painter.setBrush(ink);
      for (std::size_t i = first; i < first + m_visible; ++i) {
        painter.drawEllipse(QPointF(xOf(i), middle - levels[i] * (half - 2)), 2.0, 2.0);
      }
      // Otherwise the next channel's path would be filled.
      painter.setBrush(Qt::NoBrush);
    }
  }
}

}  // namespace korvalt
