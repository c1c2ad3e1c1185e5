/*
 * Breaks a label's text into lines for a given width and paints them. Painting, the height
 * calculation and shownText all go through linesAt, so they agree on where the text wraps. Nothing
 * is cached: each call works from the current text, font and width.
 */
#include "widgets/eliding_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace korvalt {

ElidingLabel::ElidingLabel(QWidget* parent) : ElidingLabel(Qt::ElideRight, parent) {}

// A limit below 1 becomes 1; with 0 the last-line test in linesAt would never match and the text
// would wrap without limit.
ElidingLabel::ElidingLabel(Qt::TextElideMode elideMode, QWidget* parent, int maximumLines)
    : QLabel(parent), m_elideMode(elideMode), m_maximumLines(maximumLines < 1 ? 1 : maximumLines) {
  setWordWrap(false);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QStringList ElidingLabel::linesAt(int width) const {
  QString text = this->text();
  text.replace(u'\n', u' ');
  const QFontMetrics metrics = fontMetrics();
  if (m_maximumLines == 1) return {metrics.elidedText(text, m_elideMode, width)};

  QTextLayout layout(text, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width decides where the line ends, so it must be set before textLength() is read.
    line.setLineWidth(width);
    // With a limit of 2, one stored line gives 1 + 1 == 2, so the second line takes everything
    // left.
    if (lines.size() + 1 == m_maximumLines) {
      // The last line takes the rest, shortened if it is too long.
      lines << metrics.elidedText(text.mid(line.textStart()).trimmed(), m_elideMode, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  if (lines.isEmpty()) lines << QString();
  return lines;
}

QString ElidingLabel::shownText() const { return linesAt(contentsRect().width()).join(u'\n'); }

int ElidingLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  // Margins come off first because painting wraps within contentsRect().
  const int lines = static_cast<int>(linesAt(width - margins.left() - margins.right()).size());
  return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

bool ElidingLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    QString whole = text();
    whole.replace(u'\n', u' ');
    // A wrap's line feed stands for the space trimmed there: "one two" shown as "one" over "two"
    // compares equal and gets no tooltip.
    if (shownText().replace(u'\n', u' ') != whole) {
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
  const QStringList lines = linesAt(area.width());
  const int lineHeight = fontMetrics().lineSpacing();
  const int total = static_cast<int>(lines.size()) * lineHeight;
  int top = area.top();
  // Centres the block of lines: two lines of 16 in a height of 60 start 14 below the top.
  if (alignment() & Qt::AlignVCenter) top += (area.height() - total) / 2;
  const auto horizontal = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
  for (const QString& line : lines) {
    painter.drawText(QRect(area.left(), top, area.width(), lineHeight), horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
                     line);
    top += lineHeight;
  }
}

}  // namespace korvalt
