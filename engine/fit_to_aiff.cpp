#include "engine/fit_to_aiff.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/aiff_sound.h"
#include "engine/file_value_hash.h"
#include "engine/loop_marker_names.h"
#include "engine/other_chunks.h"
#include "text/text_encoding.h"
#include "text/texts.h"
#include "engine/warning_kinds.h"

namespace korvalt {
namespace {

// Marker ids are positive signed 16-bit values. A loop takes two ids, a cue
// point one; the loops stop early enough that both loop ids stay below 32765.
constexpr int kFirstMarkerId = 1;
constexpr int kLoopIdLimit = 32765;
constexpr int kCueIdLimit = 32767;

constexpr std::int64_t kMaxDetune = 50;
constexpr std::size_t kMaxMarkerNameBytes = 255;

std::string decimal(std::uint64_t value) { return std::to_string(value); }

// The last frame of a loop, as a loop is usually spoken of.
std::uint64_t lastFrame(const SoundLoop& loop) { return loop.end == 0 ? 0 : loop.end - 1; }

// What fitting names into AIFF changed, told once per file.
struct Fitting {
  bool substituted = false;
  bool cut = false;

  // text as Mac OS Roman can hold it, cut to limit bytes there; UTF-8.
  std::string fit(const std::string& text, std::size_t limit) {
    MacRomanText roman = utf8ToMacRoman(text);
    substituted = substituted || roman.substituted;
    if (roman.bytes.size() > limit) {
      roman.bytes.resize(limit);
      cut = true;
    }
    return macRomanToUtf8(roman.bytes);
  }

  void warn(std::vector<std::string>& warnings) const {
    if (substituted) {
      warnings.push_back(warningText(Warning::charactersReplaced));
    }
    if (cut) warnings.push_back(warningText(Warning::markerNamesCut));
  }
};

// One conversion's fitting, phase by phase: loops, cue points and regions,
// names and texts, instrument.
class AiffFit {
 public:
  AiffFit(const Sound& sound, std::uint32_t frames, std::vector<std::string>& warnings, const ConversionOptions& options)
      : sound_(sound), frames_(frames), warnings_(warnings), keepNames_(options.namesAndText == NamesAndText::kept) {
    if (!keepNames_) return;
    // A loop without a name of its own takes that of the first named cue
    // point at its start, which the loop's start marker stands for.
    for (const SoundMarker& marker : sound.markers) {
      if (!marker.name.empty()) namesAt_.emplace(marker.position, &marker.name);
    }
  }

  AiffMetadata run() {
    fitLoops();
    fitCuePoints();
    if (keepNames_) fitNamesAndText();
    fitInstrument();
    result_.loops = std::move(loops_);
    return std::move(result_);
  }

 private:
  // A point's or loop's name; null without one or when names are dropped.
  const std::string* nameOf(const std::string& name) const { return keepNames_ && !name.empty() ? &name : nullptr; }

  std::int16_t playMode(const SoundLoop& loop) {
    switch (loop.mode) {
      case LoopMode::forward:
      case LoopMode::alternating:
        return aiffPlayMode(loop.mode);
      case LoopMode::backward:
        warnings_.push_back(warningText(Warning::backwardLoop, {decimal(loop.number)}));
        break;
      case LoopMode::unknown:
        warnings_.push_back(warningText(Warning::unknownLoopType, {decimal(loop.number), decimal(loop.storedMode)}));
        break;
    }
    return aiffPlayMode(LoopMode::forward);
  }

  void fitLoops() {
    for (const SoundLoop& loop : sound_.loops) {
      const auto startMarker = static_cast<std::uint32_t>(std::min<std::uint64_t>(loop.start, frames_));
      const auto endMarker = static_cast<std::uint32_t>(std::min<std::uint64_t>(loop.end, frames_));
      if (startMarker >= endMarker) {
        warnings_.push_back(warningText(Warning::aiffLoopInvalid,
                                       {decimal(loop.number), decimal(loop.start), decimal(lastFrame(loop))}));
        continue;
      }
      if (nextId_ >= kLoopIdLimit) break;

      const std::string* named = nameOf(loop.name);
      if (named != nullptr) carried_.emplace(loop.id, named);
      if (named == nullptr && keepNames_) {
        const auto at = namesAt_.find(startMarker);
        if (at != namesAt_.end()) named = at->second;
      }
      const std::string label = named ? *named : "Loop " + decimal(loop.number);
      addMarker(nextId_, startMarker, label + std::string(kStartSuffix), true);
      addMarker(nextId_ + 1, endMarker, label + std::string(kEndSuffix), true);
      const std::int16_t mode = playMode(loop);
      if (loop.playCount != 0) {
        warnings_.push_back(warningText(Warning::playCountDropped, {decimal(loop.number), decimal(loop.playCount)}));
      }
      loops_.push_back({mode, static_cast<std::int16_t>(nextId_), static_cast<std::int16_t>(nextId_ + 1)});
      nextId_ += 2;
    }
    if (loops_.size() > 2) {
      warnings_.push_back(warningText(Warning::loopsDropped));
    }
  }

  // The name of a dropped cue point, unless a loop's start marker carries it.
  void noteDropped(const SoundMarker& cue) {
    const std::string* label = nameOf(cue.name);
    if (label == nullptr) return;
    if (!loopNamedAt_.contains(namedAtKey(cue.position, *label + std::string(kStartSuffix)))) {
      noteDroppedName(droppedNames_, *label);
    }
  }

  void addMarker(int id, std::uint32_t position, std::string name, bool loopMarker = false) {
    if (keepNames_) {
      namedAt_.insert(namedAtKey(position, name));
      if (loopMarker) loopNamedAt_.insert(namedAtKey(position, name));
    }
    result_.markers.push_back({static_cast<std::int16_t>(id), position, std::move(name)});
  }

  static std::string namedAtKey(std::uint64_t position, const std::string& name) {
    return std::to_string(position) + '\0' + name;
  }

  // A marker of this name stands at this frame.
  bool markedAs(std::uint64_t position, const std::string& name) const {
    return namedAt_.contains(namedAtKey(position, name));
  }

  // A region from start to end over a written loop named after it: its
  // start keeps a marker of its own beside the loop's, so that the region
  // comes back; its end is the loop's end marker.
  bool overNamedLoop(const std::string& label, std::uint64_t start, std::uint64_t end) const {
    return loopNamedAt_.contains(namedAtKey(start, label + std::string(kStartSuffix))) &&
           loopNamedAt_.contains(namedAtKey(end, label + std::string(kEndSuffix)));
  }

  // A cue point at a frame that already has a marker adds nothing; a
  // region keeps its end as a marker of its own.
  void fitCuePoints() {
    std::unordered_set<std::uint64_t, FileValueHash> taken;
    // The id limit bounds the markers, whatever count the cue chunk claims.
    taken.reserve(result_.markers.size() + std::min<std::size_t>(sound_.markers.size(), kCueIdLimit));
    for (const AiffMarker& marker : result_.markers) taken.insert(marker.position);
    for (const SoundMarker& cue : sound_.markers) {
      if (nextId_ == kCueIdLimit) break;
      const std::string* named = nameOf(cue.name);
      const std::string label = named ? *named : "Cue " + std::to_string(cue.id);
      if (keepNames_) carried_.emplace(cue.id, named);
      const bool hasRegion = keepNames_ && cue.regionLength > 0;
      const bool pastEnd = cue.position > frames_;
      const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(cue.position + cue.regionLength, frames_));
      const bool overLoop = hasRegion && !pastEnd && named != nullptr && overNamedLoop(label, cue.position, end);
      if (pastEnd || (!taken.insert(cue.position).second && !overLoop)) {
        noteDropped(cue);
      } else {
        addMarker(nextId_, static_cast<std::uint32_t>(cue.position), label);
        ++nextId_;
      }
      // A region whose start frame is already marked still keeps its end.
      if (pastEnd || !hasRegion || nextId_ == kCueIdLimit) continue;
      if (!taken.insert(end).second) {
        // Unless a marker of that name stands there already.
        if (!markedAs(end, label + std::string(kEndSuffix))) noteDroppedName(droppedNames_, label + std::string(kEndSuffix));
        continue;
      }
      addMarker(nextId_, end, label + std::string(kEndSuffix));
      ++nextId_;
    }
  }

  void fitNamesAndText() {
    // A label or region text that is not its point's name, or whose cue
    // point or loop is not written.
    CutList droppedTexts;
    for (const PointText& text : sound_.pointTexts) {
      if (text.text.empty()) continue;
      const auto found = carried_.find(text.id);
      if (found == carried_.end() || found->second == nullptr || *found->second != text.text) {
        noteDroppedText(droppedTexts, text.text);
      }
    }
    for (const TextField field : kTextFields) {
      const std::string& text = sound_.text[field];
      if (!text.empty()) result_.texts.push_back({std::string(aiffTextId(field)), text});
    }
    for (const std::string& text : sound_.text.extra) noteDroppedText(droppedTexts, text);

    Fitting fitting;
    for (AiffMarker& marker : result_.markers) marker.name = fitting.fit(marker.name, kMaxMarkerNameBytes);
    for (AiffText& text : result_.texts) text.text = fitting.fit(text.text, std::string::npos);
    fitting.warn(warnings_);
    if (!droppedNames_.empty()) warnings_.push_back(droppedNamesText(droppedNames_));
    if (!droppedTexts.empty()) warnings_.push_back(droppedTextsText(droppedTexts));
    if (!sound_.notCarried.empty()) warnings_.push_back(notCarriedText(sound_.notCarried));
  }

  // The recorded pitch lies cents above its note; the detune corrects it
  // toward the nearer of the two notes. Instrument data that names the
  // same note (or stands alone) gives root key and detune itself.
  void fitInstrument() {
    const std::optional<RecordedPitch>& pitch = sound_.recordedPitch;
    const std::optional<Instrument>& instrument = sound_.instrument;
    if (!pitch && !instrument) return;
    std::int64_t baseNote = 0;
    std::int64_t detune = 0;
    if (pitch) {
      const NearestKey key = nearestKey(*pitch);
      baseNote = key.rootKey;
      detune = key.detune;
    }
    if (instrument && (!pitch || instrument->rootKey == std::min<std::int64_t>(pitch->note, kMaxMidi))) {
      baseNote = instrument->rootKey;
      detune = instrument->detune;
    }

    AiffInstrument inst;
    inst.baseNote = static_cast<std::int8_t>(std::min<std::int64_t>(baseNote, kMaxMidi));
    inst.detune = static_cast<std::int8_t>(std::clamp<std::int64_t>(detune, -kMaxDetune, kMaxDetune));
    if (instrument) {
      // Notes above 127 become 127, velocity 0 becomes 1.
      inst.lowNote = static_cast<std::int8_t>(std::min(instrument->lowNote, kMaxMidi));
      inst.highNote = static_cast<std::int8_t>(std::min(instrument->highNote, kMaxMidi));
      inst.lowVelocity = static_cast<std::int8_t>(std::clamp<std::int64_t>(instrument->lowVelocity, 1, kMaxMidi));
      inst.highVelocity = static_cast<std::int8_t>(std::clamp<std::int64_t>(instrument->highVelocity, 1, kMaxMidi));
      inst.gain = static_cast<std::int16_t>(instrument->gain);
    } else {
      inst.lowNote = 0;
      inst.highNote = kMaxMidi;
      inst.lowVelocity = 1;
      inst.highVelocity = kMaxMidi;
      inst.gain = 0;
    }
    // A missing loop stays {0, 0, 0}: no looping, no markers.
    if (!loops_.empty()) inst.sustainLoop = loops_[0];
    if (loops_.size() >= 2) inst.releaseLoop = loops_[1];
    result_.instrument = inst;
  }

  const Sound& sound_;
  const std::uint32_t frames_;
  std::vector<std::string>& warnings_;
  const bool keepNames_;
  AiffMetadata result_;
  std::vector<AiffLoop> loops_;
  int nextId_ = kFirstMarkerId;
  std::unordered_map<std::uint64_t, const std::string*, FileValueHash> namesAt_;
  // Each marker written as its frame and name, when names are kept.
  std::unordered_set<std::string> namedAt_;
  std::unordered_set<std::string> loopNamedAt_;  // the loops' markers among them
  // The ids whose name reached a marker or a warning, with that name.
  std::unordered_map<std::int64_t, const std::string*, FileValueHash> carried_;
  CutList droppedNames_;
};

}  // namespace

AiffMetadata fitToAiff(const Sound& sound, std::uint32_t frames, std::vector<std::string>& warnings,
                       const ConversionOptions& options) {
  return AiffFit(sound, frames, warnings, options).run();
}

}  // namespace korvalt
