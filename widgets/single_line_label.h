#pragma once
// A one-line label that shortens a text too long for it with an ellipsis, at
// the end or where asked; text() keeps the whole text.

#include <QLabel>

namespace korvalt {

class SingleLineLabel : public QLabel {
  Q_OBJECT

 public:
  explicit SingleLineLabel(QWidget* parent = nullptr);
  SingleLineLabel(Qt::TextElideMode elideMode, QWidget* parent);

  // The text as painted: on one line, shortened to the label's width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode m_elideMode = Qt::ElideRight;
};

}  // namespace korvalt
