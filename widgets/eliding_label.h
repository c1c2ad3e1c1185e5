#pragma once
// A label of one line that shortens what does not fit with an ellipsis, at
// the end or where asked; line feeds show as spaces, and text() keeps the
// whole text.

#include <QLabel>

namespace korvalt {

class ElidingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidingLabel(QWidget* parent = nullptr);
  ElidingLabel(Qt::TextElideMode elideMode, QWidget* parent);

  // The text as painted at the label's width.
  QString shownText() const;
  // One line at any width.
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return false; }

 protected:
  // A shortened text shows whole as the tooltip, unless one is set.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode m_elideMode = Qt::ElideRight;
};

}  // namespace korvalt
