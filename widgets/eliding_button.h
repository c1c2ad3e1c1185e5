#pragma once
// A push button of a fixed size whose title, when too wide for it, is
// shortened at the end with an ellipsis instead of widening the button;
// text() keeps the whole title.

#include <QPushButton>

namespace korvalt {

class ElidingButton : public QPushButton {
  Q_OBJECT

 public:
  explicit ElidingButton(const QString& title, QWidget* parent = nullptr);

  // The title as painted at the button's width.
  QString shownText() const;
  // The width the painted title may take.
  int titleWidth() const;

 protected:
  // A shortened title shows whole as the tooltip, unless one is set.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvalt
