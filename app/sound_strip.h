#pragma once
// One sound's overview on a time axis shared with the other sound of the
// view: every channel's waveform, its loops shaded, its markers as lines
// with their names and its regions as spans below.

#include <QString>
#include <QVector>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "batch/sound_overview.h"
#include "engine/sound.h"

namespace korvalt {

class SoundStrip : public QWidget {
  Q_OBJECT

 public:
  explicit SoundStrip(QWidget* parent = nullptr);

  // The sound and its overview, which may still be filling; both outlive
  // nothing but this widget's use of them.
  void setSound(const Sound* sound, std::shared_ptr<const SoundOverview> overview);
  // Frames the whole width stands for.
  void setAxisFrames(std::uint64_t frames);

  // Where things are drawn, in the widget's coordinates.
  struct Span {
    int left = 0;
    int right = 0;  // past the last pixel
    QString label;
  };
  struct Mark {
    int x = 0;
    QString label;
  };
  QVector<Span> loopSpans() const;
  QVector<Mark> markerMarks() const;
  QVector<Span> regionSpans() const;
  // The x of a frame.
  int frameX(std::uint64_t frame) const;

  QSize sizeHint() const override { return {600, 160}; }
  QSize minimumSizeHint() const override { return {200, 90}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintWaveform(class QPainter& painter, const QRect& lane, std::int64_t channel) const;

  const Sound* m_sound = nullptr;
  std::shared_ptr<const SoundOverview> m_overview;
  std::uint64_t m_axisFrames = 0;
};

}  // namespace korvalt
