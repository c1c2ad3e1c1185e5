/*
 * Draws a ring of spokes whose shading moves one spoke per timer tick. Starting and stopping
 * switch the timer and the visibility together, so a stopped wheel asks for no repaints.
 */
#include "update/spinning_wheel.h"

#include <QPainter>
#include <QPalette>

namespace korvalt {

namespace {
constexpr int kSpokes = 12;
}

SpinningWheel::SpinningWheel(QWidget* parent) : QWidget(parent) {
  // Twelve steps of 80 ms make one turn in 960 ms.
  m_timer.setInterval(80);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_step = (m_step + 1) % kSpokes;
    update();
  });
  setVisible(false);
}

void SpinningWheel::startAnimation() {
  m_timer.start();
  setVisible(true);
}

void SpinningWheel::stopAnimation() {
  m_timer.stop();
  setVisible(false);
}

void SpinningWheel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  QColor color = palette().color(QPalette::WindowText);
  QPen pen(color, side / 10.0, Qt::SolidLine, Qt::RoundCap);
  for (int i = 0; i < kSpokes; ++i) {
    // The newest spoke is darkest; the others fade behind it.
    const int age = (m_step - i + kSpokes) % kSpokes;
    // Age 0 gives alpha 1.0 and age 11 gives 1 - 11/12 × 0.85, about 0.22, so the oldest spoke
    // stays visible.
    color.setAlphaF(1.0f - static_cast<float>(age) / kSpokes * 0.85f);
    pen.setColor(color);
    painter.setPen(pen);
    painter.save();
    painter.rotate(360.0 * i / kSpokes);
    painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
    painter.restore();
  }
}

}  // namespace korvalt
