/*
 * Paints a push button with its title cut to the room the style leaves; painting and the tooltip
 * both take the cut title from shownText, so the tooltip test matches what is on screen.
 */
#include "widgets/eliding_button.h"

#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

namespace korvalt {

ElidingButton::ElidingButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

int ElidingButton::titleWidth() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  // The style keeps this margin on either side of a title.
  const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
  // Contents 100 wide with a margin of 8 leave 92; contents narrower than the margin give 0, not a
  // negative width.
  return std::max(0, contents.width() - margin);
}

QString ElidingButton::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, titleWidth(), Qt::TextShowMnemonic);
}

bool ElidingButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    if (shownText() != text()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    } else {
      QToolTip::hideText();
      // Once ignored, the event goes on to the parent widget, which may have a tooltip.
      event->ignore();
    }
    return true;
  }
  return QPushButton::event(event);
}

void ElidingButton::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text = shownText();
  painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace korvalt
