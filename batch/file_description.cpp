#include "file_description.h"

#include <exception>

#include "conversion_job.h"
#include "conversion_error.h"
#include "format_detection.h"
#include "mapped_file.h"
#include "mapped_read_guard.h"
#include "sound.h"
#include "sound_reader.h"
#include "wav_sound.h"

namespace korvalt {

namespace {

std::optional<std::string> loopTypeName(LoopMode mode) {
  switch (mode) {
    case LoopMode::forward:
      return "forward";
    case LoopMode::alternating:
      return "alternating";
    case LoopMode::backward:
      return "backward";
    case LoopMode::unknown:
      break;
  }
  return std::nullopt;
}

std::string formatName(const Sound& sound) {
  switch (sound.format) {
    case SoundFormat::wav:
      return "WAV";
    case SoundFormat::aiff:
      return sound.aifc ? "AIFF-C" : "AIFF";
  }
  return {};
}

// The readers end every name and text at its first zero byte already.
std::optional<std::string> nonEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Root key and fine tune as the source states them: the recorded pitch's
// note and cents above it, else the instrument's key and detune; the rest
// from the instrument data.
std::optional<InstrumentDescription> instrumentOf(const Sound& sound) {
  if (!sound.recordedPitch && !sound.instrument) return std::nullopt;
  InstrumentDescription described;
  if (sound.recordedPitch) {
    described.rootKey = sound.recordedPitch->note;
    described.fineTune = pitchFractionCents(sound.recordedPitch->fraction);
  } else {
    described.rootKey = sound.instrument->rootKey;
    described.fineTune = sound.instrument->detune;
  }
  if (sound.instrument) {
    const Instrument& inst = *sound.instrument;
    described.gain = inst.gain;
    described.lowNote = inst.lowNote;
    described.highNote = inst.highNote;
    described.lowVelocity = inst.lowVelocity;
    described.highVelocity = inst.highVelocity;
  }
  return described;
}

void describeSound(const Sound& sound, FileDescription& d) {
  d.format = formatName(sound);
  d.container = sound.format;
  d.channels = sound.channels;
  d.bitsPerSample = sound.encoding.bits;
  d.sampleRate = sound.sampleRate;
  for (const SoundLoop& loop : sound.loops) {
    if (loop.markersMissing) continue;
    // Types as WAV numbers them.
    d.loops.push_back({loop.start, loop.end, wavLoopType(loop.mode, loop.storedMode), loopTypeName(loop.mode),
                       loop.playCount});
  }
  d.markers.reserve(sound.markers.size());
  for (const SoundMarker& marker : sound.markers) d.markers.push_back({marker.id, marker.position, nonEmpty(marker.name)});
  d.instrument = instrumentOf(sound);
  const SoundText& text = sound.text;
  d.text = {nonEmpty(text.title), nonEmpty(text.artist), nonEmpty(text.copyright), nonEmpty(text.comment)};
  d.chunks = sound.chunks;
  d.chunksNotListed = sound.chunksNotListed;
}

}  // namespace

FileDescription describeFile(const std::filesystem::path& source) {
  FileDescription d;
  d.path = source;
  try {
    const SoundFormat format = detectFormat(source);
    MappedFile mapped(source);
    describeSound(guardedMappedRead(mapped, [&] { return readSound(mapped.view(), format); }), d);
    ConversionPreview plain = previewConversion(mapped, format, {.namesAndText = NamesAndText::dropped});
    ConversionPreview keeping = previewConversion(mapped, format, {.namesAndText = NamesAndText::kept});
    d.frames = plain.frames;
    d.warnings = std::move(plain.warnings);
    d.warningsKeepingText = std::move(keeping.warnings);
  } catch (...) {
    d.error = errorMessage(std::current_exception());
  }
  return d;
}

}  // namespace korvalt
