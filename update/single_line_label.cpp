/*
 * Shortens the text at paint time from the current contents width, so no cut copy has to be kept
 * up to date.
 */
#include "single_line_label.h"

#include <QPainter>

namespace korvalt {

SingleLineLabel::SingleLineLabel(QWidget* parent) : QLabel(parent) {
  setWordWrap(false);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void SingleLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  QString line = text();
  // Without this, Qt::TextSingleLine would still get a string holding line feeds.
  line.replace(u'\n', u' ');
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(line, Qt::ElideRight, area.width()));
}

}  // namespace korvalt
