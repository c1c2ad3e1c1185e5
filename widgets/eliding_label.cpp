/*
 * Paints a label's text as one line cut to its contents width; shownText turns line feeds into
 * spaces before it cuts, and painting and the tooltip test both use its result.
 */
#include "widgets/eliding_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace korvalt {

ElidingLabel::ElidingLabel(QWidget* parent) : ElidingLabel(Qt::ElideRight, parent) {}

ElidingLabel::ElidingLabel(Qt::TextElideMode elideMode, QWidget* parent) : QLabel(parent), m_elideMode(elideMode) {
  setWordWrap(false);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString ElidingLabel::shownText() const {
  QString text = this->text();
  text.replace(u'\n', u' ');
  return fontMetrics().elidedText(text, m_elideMode, contentsRect().width());
}

int ElidingLabel::heightForWidth(int /*width*/) const {
  const QMargins margins = contentsMargins();
  return fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

bool ElidingLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    QString whole = text();
    whole.replace(u'\n', u' ');
    // Compared with the spaced copy, not with text(): otherwise a text that fits but holds a line
    // feed would count as shortened.
    if (shownText() != whole) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QRect area = contentsRect();
  const int lineHeight = fontMetrics().lineSpacing();
  int top = area.top();
  // An area 22 high and a line of 16 move the top down by 3; a line taller than the area gives a
  // negative shift, so it overhangs above and below alike.
  if (alignment() & Qt::AlignVCenter) top += (area.height() - lineHeight) / 2;
  const auto horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
  painter.drawText(QRect(area.left(), top, area.width(), lineHeight), horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                   shownText());
}

}  // namespace korvalt
