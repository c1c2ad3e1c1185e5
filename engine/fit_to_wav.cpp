#include "engine/fit_to_wav.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/loop_marker_names.h"
#include "engine/other_chunks.h"
#include "text/texts.h"
#include "engine/wav_sound.h"
#include "engine/warning_kinds.h"

namespace korvalt {
namespace {

constexpr std::int64_t kMaxDetune = 50;

struct WavLoop {
  std::uint32_t type = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // inclusive, as `smpl` stores it
  std::string label;      // from the markers' names
};

// A cue point to write, with the end of its region when it has one.
struct WavCue {
  std::uint32_t position = 0;
  std::string label;
  std::uint32_t regionLength = 0;
};

std::string decimal(std::int64_t value) { return std::to_string(value); }

// Rounds to nearest, halves away from zero; value lies within 0 to 2^32 - 1.
std::uint32_t roundedU32(double value) { return static_cast<std::uint32_t>(std::llround(value)); }

// The warnings name AIFF's two loops by their part.
std::string loopTitle(const SoundLoop& loop) { return loop.number == 1 ? tr("Sustain loop") : tr("Release loop"); }

struct Tuning {
  std::uint32_t unityNote = 0;
  double fractionCents = 0;
};

// AIFF corrects the pitch by detune cents; WAV says how far the recorded pitch
// lies above the unity note, so a raising detune moves one note down.
Tuning wavTuning(std::int64_t baseNote, std::int64_t detune, std::int64_t note) {
  const auto unity = static_cast<std::uint32_t>(note);
  if (detune >= kMaxDetune) return baseNote > 0 ? Tuning{unity - 1, 50} : Tuning{unity, 0};
  if (detune >= 1) return baseNote > 0 ? Tuning{unity - 1, static_cast<double>(100 - detune)} : Tuning{unity, 0};
  if (detune >= -kMaxDetune) return {unity, static_cast<double>(-detune)};
  return {unity, 50};
}

// One conversion's fitting, phase by phase: loops, cue points and regions,
// names and texts, instrument.
class WavFit {
 public:
  WavFit(const Sound& sound, std::uint32_t framesUsed, std::uint32_t wavSampleRate, std::vector<std::string>& warnings,
         const ConversionOptions& options)
      : sound_(sound),
        framesUsed_(framesUsed),
        sampleRate_(wavSampleRate),
        warnings_(warnings),
        keepNames_(options.namesAndText == NamesAndText::kept) {}

  WavMetadata run() {
    if (sound_.instrument) {
      for (const SoundLoop& loop : sound_.loops) fitLoop(loop);
    }
    fitCuePoints();
    if (keepNames_) fitNamesAndText();
    fitInstrument();
    return std::move(result_);
  }

 private:
  std::uint32_t used(std::uint64_t position) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(position, framesUsed_));
  }

  std::uint32_t loopType(const SoundLoop& loop) {
    switch (loop.mode) {
      case LoopMode::forward:
      case LoopMode::alternating:
      case LoopMode::backward:
        return wavLoopType(loop.mode, loop.storedMode);
      case LoopMode::unknown:
        // Play modes are signed 16-bit numbers.
        warnings_.push_back(warningText(Warning::unknownPlayMode,
                                       {loopTitle(loop), decimal(static_cast<std::int16_t>(loop.storedMode))}));
        break;
    }
    return wavLoopType(LoopMode::forward, 0);
  }

  // Positions past the written frames are pulled back to the end.
  void fitLoop(const SoundLoop& loop) {
    if (loop.markersMissing) {
      warnings_.push_back(warningText(Warning::loopMarkersMissing, {loopTitle(loop)}));
      return;
    }
    const std::uint32_t start = used(loop.start);
    const std::uint32_t stop = used(loop.end);
    if (start >= stop) {
      warnings_.push_back(warningText(Warning::wavLoopInvalid, {loopTitle(loop), decimal(start), decimal(stop)}));
      return;
    }
    const std::uint32_t type = loopType(loop);
    const std::string label = keepNames_ ? loop.name : std::string();
    // A second conversion names the markers after the label again.
    const std::string startName = label + std::string(kStartSuffix);
    const std::string endName = label + std::string(kEndSuffix);
    if (!label.empty() && (loop.startMarkerName != startName || loop.endMarkerName != endName)) {
      warnings_.push_back(warningText(Warning::loopNamesReset, {loopTitle(loop), startName, endName}));
    }
    // The end stands after the loop's last frame; WAV names that frame.
    loops_.push_back({type, start, stop - 1, label});
    if (loop.startMarker) loopMarkers_.insert(*loop.startMarker);
    if (loop.endMarker) loopMarkers_.insert(*loop.endMarker);
  }

  const WavLoop* loopNamed(const std::string& name, std::uint32_t start) const {
    if (name.empty()) return nullptr;
    for (const WavLoop& loop : loops_) {
      if (loop.label == name && loop.start == start) return &loop;
    }
    return nullptr;
  }

  // The cue points of the markers no loop uses, in file order. A marker named
  // "X End" after an unpaired marker "X" ends X's region instead.
  void fitCuePoints() {
    std::unordered_map<std::string, std::size_t> openRegions;
    for (const SoundMarker& marker : sound_.markers) {
      if (loopMarkers_.contains(marker.id)) continue;
      if (marker.position > framesUsed_) {
        if (keepNames_ && !marker.name.empty()) noteDroppedName(droppedNames_, marker.name);
        continue;
      }
      const auto position = static_cast<std::uint32_t>(marker.position);
      if (!keepNames_) {
        cues_.push_back({position, {}, 0});
        continue;
      }
      // A region the source states as such, cut at the end.
      if (marker.regionLength > 0 && position < framesUsed_) {
        const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(marker.regionLength, framesUsed_ - position));
        cues_.push_back({position, marker.name, length});
        continue;
      }
      // A marker at the start of a loop named after it, beside the loop's
      // own, starts a region over the loop.
      if (const WavLoop* loop = loopNamed(marker.name, position)) {
        cues_.push_back({position, marker.name, loop->end + 1 - position});
        continue;
      }
      if (marker.name.ends_with(kEndSuffix)) {
        const auto start = openRegions.find(marker.name.substr(0, marker.name.size() - kEndSuffix.size()));
        if (start != openRegions.end() && position > cues_[start->second].position) {
          cues_[start->second].regionLength = position - cues_[start->second].position;
          openRegions.erase(start);
          continue;
        }
      }
      if (!marker.name.empty()) openRegions.try_emplace(marker.name, cues_.size());
      cues_.push_back({position, marker.name, 0});
    }
    std::uint32_t cueId = 0;
    for (const WavCue& cue : cues_) {
      ++cueId;
      result_.cuePoints.push_back({cueId, cue.position});
      if (!cue.label.empty()) result_.labels.push_back({cueId, cue.label});
    }
    // Labels need loop ids apart from the cue points' 1 to n; without any
    // label the ids stay as they are without kept names.
    const bool labelled =
        std::any_of(cues_.begin(), cues_.end(), [](const WavCue& cue) { return !cue.label.empty() || cue.regionLength > 0; }) ||
        std::any_of(loops_.begin(), loops_.end(), [](const WavLoop& loop) { return !loop.label.empty(); });
    firstLoopId_ = labelled ? static_cast<std::uint32_t>(cues_.size()) + 1 : 0;
  }

  void fitNamesAndText() {
    std::uint32_t loopId = firstLoopId_;
    for (const WavLoop& loop : loops_) {
      if (!loop.label.empty()) result_.labels.push_back({loopId, loop.label});
      ++loopId;
    }
    // The regions after every label: some readers stop at the first ltxt.
    std::uint32_t cueId = 0;
    for (const WavCue& cue : cues_) {
      ++cueId;
      if (cue.regionLength != 0) result_.regions.push_back({cueId, cue.regionLength, "rgn ", {}});
    }
    for (const TextField field : kTextFields) {
      const std::string& text = sound_.text[field];
      if (!text.empty()) result_.infoTexts.push_back({std::string(infoTextId(field)), text});
    }
    CutList droppedTexts;
    for (const std::string& text : sound_.text.extra) noteDroppedText(droppedTexts, text);
    if (!droppedNames_.empty()) warnings_.push_back(droppedNamesText(droppedNames_));
    if (!droppedTexts.empty()) warnings_.push_back(droppedTextsText(droppedTexts));
    for (const std::string& id : sound_.text.junkDropped) {
      warnings_.push_back(warningText(Warning::charactersDropped, {id}));
    }
    if (!sound_.notCarried.empty()) warnings_.push_back(notCarriedText(sound_.notCarried));
  }

  void fitInstrument() {
    if (!sound_.instrument) return;
    const Instrument& inst = *sound_.instrument;
    const std::int64_t note = std::clamp<std::int64_t>(inst.rootKey, 0, kMaxMidi);
    const std::int64_t detune = std::clamp<std::int64_t>(inst.detune, -kMaxDetune, kMaxDetune);
    const Tuning tuning = wavTuning(inst.rootKey, inst.detune, note);
    SamplerChunk sampler;
    sampler.midiUnityNote = tuning.unityNote;
    sampler.midiPitchFraction = roundedU32(tuning.fractionCents / 100.0 * 4294967296.0);
    std::uint32_t loopId = firstLoopId_;
    for (const WavLoop& loop : loops_) sampler.loops.push_back({loopId++, loop.type, loop.start, loop.end, 0});
    result_.sampler = std::move(sampler);
    result_.samplePeriod = roundedU32(1e9 / static_cast<double>(std::max<std::uint32_t>(sampleRate_, 1)));

    const std::int64_t gain = std::clamp<std::int64_t>(inst.gain, -128, 127);
    InstrumentChunk instrument;
    instrument.unshiftedNote = static_cast<std::uint8_t>(note);
    instrument.fineTune = static_cast<std::int8_t>(detune);
    instrument.gain = static_cast<std::int8_t>(gain);
    instrument.lowNote = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.lowNote, 0, kMaxMidi));
    instrument.highNote = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.highNote, 0, kMaxMidi));
    instrument.lowVelocity = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.lowVelocity, 1, kMaxMidi));
    instrument.highVelocity = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.highVelocity, 1, kMaxMidi));
    result_.instrument = instrument;
    if (gain != inst.gain) {
      warnings_.push_back(warningText(Warning::gainClamped, {decimal(inst.gain)}));
    }
  }

  const Sound& sound_;
  const std::uint32_t framesUsed_;
  const std::uint32_t sampleRate_;
  std::vector<std::string>& warnings_;
  const bool keepNames_;
  WavMetadata result_;
  std::vector<WavLoop> loops_;
  std::vector<WavCue> cues_;
  std::unordered_set<std::int64_t> loopMarkers_;  // the marker ids of the loops written
  std::uint32_t firstLoopId_ = 0;
  CutList droppedNames_;
};

}  // namespace

WavMetadata fitToWav(const Sound& sound, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                     std::vector<std::string>& warnings, const ConversionOptions& options) {
  return WavFit(sound, framesUsed, wavSampleRate, warnings, options).run();
}

}  // namespace korvalt
