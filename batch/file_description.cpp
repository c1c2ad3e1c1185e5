#include "batch/file_description.h"

#include <exception>
#include <optional>

#include "engine/conversion_job.h"
#include "engine/conversion_error.h"
#include "engine/encoding_names.h"
#include "engine/format_detection.h"
#include "engine/mapped_file.h"
#include "engine/mapped_read_guard.h"
#include "engine/sound.h"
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
    case SoundFormat::flac:
      return "FLAC";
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
  d.floatingPoint = sound.encoding.floatingPoint;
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

}  // namespace

FileDescription describeFile(const std::filesystem::path& source, ExtraFormats extra) {
  FileDescription d;
  d.path = source;
  std::optional<MappedFile> mapped;
  std::optional<SoundFormat> format;
  try {
    format = detectFormat(source, ExtraFormats::read);
    mapped.emplace(source);
    const std::string magic = mapped->view().size() >= 4 ? mapped->view().fourCC(0) : std::string();
    if (*format == SoundFormat::wav && magic != "RIFF") d.form = magic;
    // One read for the sound and both previews, the one keeping text, which
    // takes the most, first, while nothing else was taken. A failure is told
    // after the description, as that of converting what was read: without
    // text first, then with it.
    const ConversionOptions options[] = {{.namesAndText = NamesAndText::kept, .extraFormats = extra},
                                         {.namesAndText = NamesAndText::dropped, .extraFormats = extra}};
    SoundAndPreviews read = readSoundAndPreviews(*mapped, *format, options);
    describeSound(std::move(read.sound), d);
    PreviewOutcome& keeping = read.previews[0];
    PreviewOutcome& plain = read.previews[1];
    if (plain.error) std::rethrow_exception(plain.error);
    if (keeping.error) std::rethrow_exception(keeping.error);
    d.frames = plain.preview.frames;
    d.warnings = std::move(plain.preview.warnings);
    d.warningsKeepingText = std::move(keeping.preview.warnings);
  } catch (...) {
    d.error = errorMessage(std::current_exception());
    d.errorCode = std::string(errorCode(std::current_exception()));
    if (mapped && format) {
      try {
        d.encoding = guardedMappedRead(*mapped, [&] { return refusedEncodingName(mapped->view(), *format); });
      } catch (...) {
        // A file that cannot be read again keeps its first failure alone.
      }
    }
  }
  return d;
}

}  // namespace korvalt
