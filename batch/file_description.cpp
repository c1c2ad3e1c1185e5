#include "file_description.h"

#include <cmath>
#include <exception>
#include <string_view>

#include "aiff_format.h"
#include "aiff_to_wav.h"
#include "conversion_error.h"
#include "format_detection.h"
#include "mapped_file.h"
#include "mapped_read_guard.h"
#include "wav_format.h"
#include "wav_to_aiff.h"

namespace korvalt {

namespace {

std::optional<std::string> loopTypeName(std::uint32_t type) {
  switch (type) {
    case 0:
      return "forward";
    case 1:
      return "alternating";
    case 2:
      return "backward";
    default:
      return std::nullopt;
  }
}

// The readers end every name and text at its first zero byte already.
std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The label of a cue point, or the text of its region when it has none.
std::optional<std::string> cueName(const WavInfo& info, std::uint32_t cueID) {
  for (const CueText& label : info.labels) {
    if (label.cueID == cueID && nonEmpty(label.text)) return nonEmpty(label.text);
  }
  for (const CueRegion& region : info.regions) {
    if (region.cueID == cueID && nonEmpty(region.text)) return nonEmpty(region.text);
  }
  return std::nullopt;
}

std::optional<std::string> infoText(const WavInfo& info, std::string_view id) {
  for (const InfoText& text : info.infoTexts) {
    if (text.id == id && nonEmpty(text.text)) return nonEmpty(text.text);
  }
  return std::nullopt;
}

void describeWav(const WavInfo& info, FileDescription& d) {
  d.format = "WAV";
  d.channels = info.channels;
  d.bitsPerSample = info.bitsPerSample;
  d.sampleRate = info.sampleRate;
  if (info.sampler) {
    for (const SampleLoop& loop : info.sampler->loops) {
      d.loops.push_back({loop.start, std::uint64_t{loop.end} + 1, loop.type, loopTypeName(loop.type), loop.playCount});
    }
  }
  for (const CuePoint& point : info.cuePoints) d.markers.push_back({point.id, point.position, cueName(info, point.id)});
  if (info.sampler || info.instrument) {
    InstrumentDescription instrument;
    if (info.sampler) {
      instrument.rootKey = info.sampler->midiUnityNote;
      // The fraction counts 1/2^32 of a semitone.
      instrument.fineTune =
          static_cast<std::int64_t>(std::lround(static_cast<double>(info.sampler->midiPitchFraction) * 100.0 / 4294967296.0));
    } else {
      instrument.rootKey = info.instrument->unshiftedNote;
      instrument.fineTune = info.instrument->fineTune;
    }
    if (info.instrument) {
      instrument.gain = info.instrument->gain;
      instrument.lowNote = info.instrument->lowNote;
      instrument.highNote = info.instrument->highNote;
      instrument.lowVelocity = info.instrument->lowVelocity;
      instrument.highVelocity = info.instrument->highVelocity;
    }
    d.instrument = instrument;
  }
  d.text = {infoText(info, "INAM"), infoText(info, "IART"), infoText(info, "ICOP"), infoText(info, "ICMT")};
  d.chunks = info.chunks;
}

const AiffMarker* markerWithId(const AiffInfo& info, std::int16_t id) {
  for (const AiffMarker& marker : info.markers) {
    if (marker.id == id) return &marker;
  }
  return nullptr;
}

// The first text of this chunk id; all annotations and comments for ANNO.
std::optional<std::string> aiffText(const AiffInfo& info, std::string_view id) {
  const bool comment = id == "ANNO";
  std::string text;
  const auto add = [&](const std::string& more) {
    if (more.empty()) return;
    if (!text.empty()) text += '\n';
    text += more;
  };
  for (const AiffText& chunk : info.texts) {
    if (chunk.id != id) continue;
    add(chunk.text);
    if (!comment && !text.empty()) break;
  }
  if (comment) {
    for (const AiffComment& note : info.comments) add(note.text);
  }
  return nonEmpty(text);
}

void describeAiff(const AiffInfo& info, FileDescription& d) {
  d.format = info.aifc ? "AIFF-C" : "AIFF";
  d.channels = info.channels;
  d.bitsPerSample = info.sampleSize;
  d.sampleRate = info.sampleRate;
  if (info.instrument) {
    for (const AiffLoop& loop : {info.instrument->sustainLoop, info.instrument->releaseLoop}) {
      const AiffMarker* begin = markerWithId(info, loop.beginMarker);
      const AiffMarker* end = markerWithId(info, loop.endMarker);
      if (loop.playMode == 0 || begin == nullptr || end == nullptr) continue;
      // Play modes 1 and 2 are the WAV types 0 and 1; others stay as they are.
      const auto mode = static_cast<std::uint32_t>(static_cast<std::uint16_t>(loop.playMode));
      const std::uint32_t type = mode == 1 || mode == 2 ? mode - 1 : mode;
      d.loops.push_back({begin->position, end->position, type, mode == 1 || mode == 2 ? loopTypeName(type) : std::nullopt, 0});
    }
    const AiffInstrument& inst = *info.instrument;
    d.instrument = InstrumentDescription{inst.baseNote, inst.detune, inst.gain, inst.lowNote, inst.highNote,
                                        inst.lowVelocity, inst.highVelocity};
  }
  for (const AiffMarker& marker : info.markers) d.markers.push_back({marker.id, marker.position, nonEmpty(marker.name)});
  d.text = {aiffText(info, "NAME"), aiffText(info, "AUTH"), aiffText(info, "(c) "), aiffText(info, "ANNO")};
  d.chunks = info.chunks;
}

}  // namespace

FileDescription describeFile(const std::filesystem::path& source) {
  FileDescription d;
  d.path = source;
  try {
    const Direction direction = detectFormat(source);
    MappedFile mapped(source);
    const auto read = [&](auto reader) { return guardedMappedRead(mapped, [&] { return reader(mapped.view()); }); };
    const ConversionOptions dropping{.namesAndText = NamesAndText::dropped};
    const ConversionOptions keepingText{.namesAndText = NamesAndText::kept};
    ConversionPreview plain;
    ConversionPreview keeping;
    if (direction == Direction::wavToAiff) {
      describeWav(read(readWav), d);
      plain = previewWavToAiff(mapped, dropping);
      keeping = previewWavToAiff(mapped, keepingText);
    } else {
      describeAiff(read(readAiff), d);
      plain = previewAiffToWav(mapped, dropping);
      keeping = previewAiffToWav(mapped, keepingText);
    }
    d.frames = plain.frames;
    d.warnings = std::move(plain.warnings);
    d.warningsKeepingText = std::move(keeping.warnings);
  } catch (...) {
    d.error = errorMessage(std::current_exception());
  }
  return d;
}

}  // namespace korvalt
