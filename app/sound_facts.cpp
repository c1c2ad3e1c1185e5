/*
 * Turns a sound's data into the translated texts of the loop view. The wording follows the sound's
 * format, since loops and markers are named differently in each, and soundFacts reuses loopLabel
 * so that a loop has the same name wherever it appears. Strings that come from the file pass
 * through fileText, while labels are catalog keys translated on use.
 */
#include "app/sound_facts.h"

#include <QStringList>

#include "engine/summary.h"
#include "text/catalog.h"
#include "text/printable_text.h"
#include "text/qt/qt_texts.h"

namespace korvalt {

namespace {

QString fileText(const std::string& text) { return qtText(printableText(text)); }

// A mode without a name of its own is shown by the number the file holds: a storedMode of 7 gives
// "mode 7".
QString modeText(const SoundLoop& loop) {
  switch (loop.mode) {
    case LoopMode::forward:
      return qtTr("forward");
    case LoopMode::alternating:
      return qtTr("alternating");
    case LoopMode::backward:
      return qtTr("backward");
    case LoopMode::unknown:
      break;
  }
  return fillPlaceholders(qtTr("mode %@"), {QString::number(loop.storedMode)});
}

QString formatName(const Sound& sound) {
  switch (sound.format) {
    case SoundFormat::wav:
      return QStringLiteral("WAV");
    case SoundFormat::flac:
      return QStringLiteral("FLAC");
    case SoundFormat::aiff:
      break;
  }
  return sound.aifc ? QStringLiteral("AIFF-C") : QStringLiteral("AIFF");
}

// The label must be a catalog key with one placeholder. Callers mark it with N_, and the
// translation happens here.
QString fact(const char* label, const QString& value) { return fillPlaceholders(qtTr(label), {value}); }

}  // namespace

QString loopLabel(const Sound& sound, const SoundLoop& loop) {
  QString label;
  switch (sound.format) {
    case SoundFormat::wav:
    case SoundFormat::flac:
      label = fillPlaceholders(qtTr("Loop %@"), {QString::number(loop.number)});
      break;
    case SoundFormat::aiff:
      // Here the number tells the two loops apart: 2 is the release loop, and any other number
      // reads as the sustain loop.
      label = loop.number == 2 ? qtTr("Release loop") : qtTr("Sustain loop");
      break;
  }
  // The placeholders are numbered so that a translation can put the name before the label.
  if (!loop.name.empty()) label = fillPlaceholders(qtTr("%1$@ \u201c%2$@\u201d"), {label, fileText(loop.name)});
  return label + QStringLiteral(", ") + modeText(loop);
}

// A stored name wins; without one the id identifies the marker, as a cue in WAV and as a marker in
// the other formats.
QString markerLabel(const Sound& sound, const SoundMarker& marker) {
  if (!marker.name.empty()) return fileText(marker.name);
  switch (sound.format) {
    case SoundFormat::wav:
      return fillPlaceholders(qtTr("Cue %@"), {QString::number(marker.id)});
    case SoundFormat::aiff:
    case SoundFormat::flac:
      break;
  }
  return fillPlaceholders(qtTr("Marker %@"), {QString::number(marker.id)});
}

QString soundFacts(const Sound& sound) {
  QStringList lines;
  // Twelve significant digits keep large and fractional rates exact enough: the default of six
  // would show 2822400 as 2.8224e+06. Trailing zeros after the point are not written, so 44100
  // stays "44100".
  lines << formatName(sound) + QStringLiteral(", ") + qtText(bitDepthText(sound.encoding.bits)) + QStringLiteral(", ") +
               qtText(channelCountText(sound.channels)) + QStringLiteral(", ") +
               QString::number(sound.sampleRate, 'g', 12) + QStringLiteral(" Hz");
  lines << fact(N_("Frames: %@"), QString::number(sound.frames));
  if (sound.instrument) {
    const Instrument& i = *sound.instrument;
    lines << fact(N_("Root key: %@"), QString::number(i.rootKey));
    lines << fact(N_("Detune: %@ ct"), QString::number(i.detune));
    lines << fact(N_("Keys: %@"), QString::number(i.lowNote) + QStringLiteral("\u2013") + QString::number(i.highNote));
    lines << fact(N_("Velocities: %@"),
                  QString::number(i.lowVelocity) + QStringLiteral("\u2013") + QString::number(i.highVelocity));
    // The recorded pitch is only a fallback for a sound without instrument data; with both
    // present, the instrument's key and detune are shown.
    lines << fact(N_("Gain: %@ dB"), QString::number(i.gain));
  } else if (sound.recordedPitch) {
    lines << fact(N_("Root key: %@"), QString::number(sound.recordedPitch->note));
    // The sign is turned round: a fraction of 25 cents is shown as a detune of -25.
    lines << fact(N_("Detune: %@ ct"), QString::number(-pitchFractionCents(sound.recordedPitch->fraction)));
  }
  for (const SoundLoop& loop : sound.loops) {
    lines << loopLabel(sound, loop) + QStringLiteral(": ") + QString::number(loop.start) + QStringLiteral("\u2013") +
                 QString::number(loop.end);
  }
  // Shown even when it is 0, unlike the texts below, which are left out when empty.
  lines << fact(N_("Markers: %@"), QString::number(sound.markers.size()));
  const std::pair<const char*, TextField> texts[] = {{N_("Title: %@"), TextField::title},
                                                     {N_("Artist: %@"), TextField::artist},
                                                     {N_("Copyright: %@"), TextField::copyright},
                                                     {N_("Comment: %@"), TextField::comment}};
  for (const auto& [label, field] : texts) {
    if (!sound.text[field].empty()) lines << fact(label, fileText(sound.text[field]));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace korvalt
