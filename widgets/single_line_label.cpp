/*
 * Painting and shownText share one shortening step, so a caller reads the same string that is
 * drawn at the current width and font.
 */
#include "single_line_label.h"

#include <QPainter>

namespace korvalt {

SingleLineLabel::SingleLineLabel(QWidget* parent) : SingleLineLabel(Qt::ElideRight, parent) {}

SingleLineLabel::SingleLineLabel(Qt::TextElideMode elideMode, QWidget* parent)
    : QLabel(parent), m_elideMode(elideMode) {
  setWordWrap(false);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString SingleLineLabel::shownText() const {
  QString line = text();
  // Line feeds become spaces so that the text is measured as one line.
  line.replace(u'\n', u' ');
  return fontMetrics().elidedText(line, m_elideMode, contentsRect().width());
}

void SingleLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace korvalt
