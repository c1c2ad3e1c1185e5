#pragma once
// A one-line label that ends in an ellipsis when its text is too long;
// text() keeps the whole text.

#include <QLabel>

namespace korvalt {

class SingleLineLabel : public QLabel {
  Q_OBJECT

 public:
  explicit SingleLineLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvalt
