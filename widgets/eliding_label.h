#pragma once
// A label of at most a given number of lines (one unless asked) that wraps at
// word boundaries and shortens what does not fit on its last line with an
// ellipsis, at the end or where asked; text() keeps the whole text.

#include <QLabel>
#include <QStringList>

namespace korvalt {

class ElidingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidingLabel(QWidget* parent = nullptr);
  ElidingLabel(Qt::TextElideMode elideMode, QWidget* parent, int maximumLines = 1);

  // The lines as painted at the label's width, joined by line feeds.
  QString shownText() const;
  // How high the label must be to show its text at width, within the limit.
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return m_maximumLines > 1; }

 protected:
  // A shortened text shows whole as the tooltip, unless one is set.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList linesAt(int width) const;

  Qt::TextElideMode m_elideMode = Qt::ElideRight;
  int m_maximumLines = 1;
};

}  // namespace korvalt
