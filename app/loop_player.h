#pragma once
// Plays a loop of a viewed sound again and again, from a short lead-in,
// through the system's audio output, so that its seam can be heard. The
// samples are read as the output asks for them, on the window's thread, a
// few milliseconds at a time.

#include <QObject>
#include <memory>

#include "batch/viewed_sound.h"
#include "engine/sound.h"

class QAudioSink;

namespace korvalt {

class LoopSamples;

class LoopPlayer : public QObject {
  Q_OBJECT

 public:
  // Nothing when the system has no audio output.
  static LoopPlayer* create(QObject* parent);
  ~LoopPlayer() override;

  // False when the output cannot play the sound's rate and channels.
  bool play(std::shared_ptr<ViewedSound> viewed, const SoundLoop& loop);
  void stop();
  bool isPlaying() const { return m_sink != nullptr; }

 signals:
  void stopped();

 private:
  explicit LoopPlayer(QObject* parent);

  QAudioSink* m_sink = nullptr;
  LoopSamples* m_samples = nullptr;
};

}  // namespace korvalt
