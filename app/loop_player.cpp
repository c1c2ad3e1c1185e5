/*
 * Streams a loop to the default audio output as float samples that the sink pulls from an endless
 * device. play() checks the loop and the format, then joins a new device to a new sink; each read
 * converts frames from the mapped file, and stop() takes both objects down and reports it. A
 * non-null m_sink is what counts as playing.
 */
#include "app/loop_player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "batch/loop_playback.h"
#include "batch/sample_levels.h"
#include "engine/mapped_read_guard.h"

namespace korvalt {

namespace {

// Half a second before the loop's start.
constexpr double kLeadInSeconds = 0.5;

}  // namespace

// The loop's frames as 32-bit float samples, without end.
class LoopSamples : public QIODevice {
 public:
  // m_viewed has to stay declared before m_reading and m_playback, whose initialisers read the
  // sound through it. At 48000 Hz the lead-in comes to 24000 frames.
  LoopSamples(std::shared_ptr<ViewedSound> viewed, const SoundLoop& loop, QObject* parent)
      : QIODevice(parent),
        m_viewed(std::move(viewed)),
        m_reading(sampleReading(m_viewed->sound)),
        m_playback(loopPlayback(loop, static_cast<std::uint64_t>(m_viewed->sound.sampleRate * kLeadInSeconds))) {}

  bool isSequential() const override { return true; }
  // The stream has no end, so this is a constant 65536 and not a count of bytes left.
  qint64 bytesAvailable() const override { return 1 << 16; }

 protected:
  qint64 readData(char* data, qint64 size) override {
    const auto channels = static_cast<std::size_t>(m_viewed->sound.channels);
    const std::size_t frameBytes = channels * sizeof(float);
    // Only whole frames are delivered: with two channels a frame is 8 bytes, so a request for 4100
    // bytes yields 512 frames, or 4096 bytes.
    const std::size_t frames = static_cast<std::size_t>(size) / frameBytes;
    try {
      guardedMappedRead(*m_viewed->mapped, [&] {
        const ByteView view = m_viewed->mapped->view();
        const auto offset = static_cast<std::uint64_t>(m_viewed->sound.data.offset);
        const auto stride = static_cast<std::uint64_t>(m_reading.frameBytes);
        // m_played runs on from one read to the next, so the sound continues without a jump;
        // frameAt turns it into a frame of the file.
        for (std::size_t f = 0; f < frames; ++f, ++m_played) {
          const std::uint8_t* frame = view.bytes(offset + m_playback.frameAt(m_played) * stride, stride).data();
          for (std::size_t c = 0; c < channels; ++c) {
            const float level =
                sampleLevel(m_reading.value(frame + c * static_cast<std::size_t>(m_reading.containerBytes)));
            // Copied bytewise because data need not be aligned for a float.
            std::memcpy(data + f * frameBytes + c * sizeof(float), &level, sizeof level);
          }
        }
      });
    } catch (...) {
      return -1;  // the file went away: the output stops
    }
    return static_cast<qint64>(frames * frameBytes);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::shared_ptr<ViewedSound> m_viewed;
  SampleReading m_reading;
  LoopPlayback m_playback;
  std::uint64_t m_played = 0;
};

LoopPlayer* LoopPlayer::create(QObject* parent) {
  if (QMediaDevices::defaultAudioOutput().isNull()) return nullptr;
  return new LoopPlayer(parent);
}

LoopPlayer::LoopPlayer(QObject* parent) : QObject(parent) {}

LoopPlayer::~LoopPlayer() { stop(); }

bool LoopPlayer::play(std::shared_ptr<ViewedSound> viewed, const SoundLoop& loop) {
  stop();
  const Sound& sound = viewed->sound;
  if (loop.start >= loop.end || loop.end > sound.frames || sound.encoding.floatingPoint) return false;
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(std::lround(sound.sampleRate)));
  format.setChannelCount(static_cast<int>(sound.channels));
  format.setSampleFormat(QAudioFormat::Float);
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull() || !output.isFormatSupported(format)) return false;
  try {
    // If the constructor throws, m_samples stays null and no sink has been made, so there is
    // nothing to undo.
    m_samples = new LoopSamples(std::move(viewed), loop, this);
  } catch (const std::invalid_argument&) {
    return false;  // samples the view cannot read
  }
  m_samples->open(QIODevice::ReadOnly);
  m_sink = new QAudioSink(output, format, this);
  connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    if (state == QAudio::StoppedState && m_sink != nullptr && m_sink->error() != QAudio::NoError) stop();
  });
  m_sink->start(m_samples);
  return true;
}

void LoopPlayer::stop() {
  if (m_sink == nullptr) return;
  QAudioSink* sink = m_sink;
  // Cleared before the sink stops, because its stateChanged signal may arrive during that call and
  // the handler would otherwise enter stop() again. Deletion is deferred, as stop() may itself be
  // running inside a signal of the sink.
  m_sink = nullptr;
  sink->stop();
  sink->deleteLater();
  m_samples->deleteLater();
  m_samples = nullptr;
  emit stopped();
}

}  // namespace korvalt
