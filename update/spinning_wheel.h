#pragma once
// An indeterminate progress wheel that is hidden while it stands still.

#include <QTimer>
#include <QWidget>

namespace korvalt {

class SpinningWheel : public QWidget {
  Q_OBJECT

 public:
  explicit SpinningWheel(QWidget* parent = nullptr);

  void startAnimation();
  void stopAnimation();
  bool isSpinning() const { return m_timer.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer m_timer;
  int m_step = 0;
};

}  // namespace korvalt
