#pragma once
// The seam of one loop sample by sample, as a sampler plays it: the wheel
// zooms in around the seam down to single samples and out to all of them.

#include <QWidget>

#include "batch/loop_splice.h"

namespace korvalt {

class SpliceView : public QWidget {
  Q_OBJECT

 public:
  explicit SpliceView(QWidget* parent = nullptr);

  void setSplice(LoopSplice splice);
  const LoopSplice& splice() const { return m_splice; }
  // How many of the splice's frames the width shows, centred on the seam.
  std::size_t visibleFrames() const { return m_visible; }
  // The first frame shown, as an index into splice().frames.
  std::size_t firstVisible() const;

  QSize sizeHint() const override { return {600, 140}; }
  QSize minimumSizeHint() const override { return {200, 80}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  LoopSplice m_splice;
  std::size_t m_visible = 0;
};

}  // namespace korvalt
