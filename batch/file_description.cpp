#include "batch/file_description.h"

#include <exception>

#include "engine/conversion_job.h"
#include "engine/conversion_error.h"
#include "engine/format_detection.h"
#include "engine/mapped_file.h"
#include "engine/mapped_read_guard.h"
#include "engine/sound.h"
#include "engine/sound_reader.h"
#include "engine/wav_sound.h"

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
std::optional<std::string> nonEmpty(std::string&& text) {
  if (text.empty()) return std::nullopt;
  return std::move(text);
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

// The sound's names and texts are moved into the description.
void describeSound(Sound&& sound, FileDescription& d) {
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
  for (SoundMarker& marker : sound.markers) {
    d.markers.push_back({marker.id, marker.position, nonEmpty(std::move(marker.name))});
  }
  d.instrument = instrumentOf(sound);
  SoundText& text = sound.text;
  d.text = {nonEmpty(std::move(text.title)), nonEmpty(std::move(text.artist)), nonEmpty(std::move(text.copyright)),
            nonEmpty(std::move(text.comment))};
  d.chunks = std::move(sound.chunks);
  d.chunksNotListed = sound.chunksNotListed;
}

// What a preview tells a description, or why it failed.
struct Preview {
  std::uint64_t frames = 0;
  std::vector<std::string> warnings;
  std::exception_ptr error;
};

Preview previewOf(const MappedFile& mapped, SoundFormat format, NamesAndText namesAndText) {
  try {
    ConversionPreview preview = previewConversion(mapped, format, {.namesAndText = namesAndText});
    return {preview.frames, std::move(preview.warnings), nullptr};
  } catch (...) {
    return {0, {}, std::current_exception()};
  }
}

}  // namespace

FileDescription describeFile(const std::filesystem::path& source) {
  FileDescription d;
  d.path = source;
  try {
    const SoundFormat format = detectFormat(source);
    MappedFile mapped(source);
    // The previews before the description, so that the description's texts
    // are not held while a preview reads and lays out its own, and the one
    // keeping text, which takes the most, first, while nothing else was
    // taken. A failure is told after the description, as that of converting
    // what was read: the sound's first, then that without text, then that
    // with it.
    Preview keeping = previewOf(mapped, format, NamesAndText::kept);
    Preview plain = previewOf(mapped, format, NamesAndText::dropped);
    describeSound(guardedMappedRead(mapped, [&] { return readSound(mapped.view(), format); }), d);
    if (plain.error) std::rethrow_exception(plain.error);
    if (keeping.error) std::rethrow_exception(keeping.error);
    d.frames = plain.frames;
    d.warnings = std::move(plain.warnings);
    d.warningsKeepingText = std::move(keeping.warnings);
  } catch (...) {
    d.error = errorMessage(std::current_exception());
  }
  return d;
}

}  // namespace korvalt
