#include "wav_to_aiff_mapping.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "other_chunks.h"
#include "text_encoding.h"
#include "texts.h"

namespace korvalt {
namespace {

// Marker ids are positive signed 16-bit values. A loop takes two ids, a cue
// point one; the loops stop early enough that both loop ids stay below 32765.
constexpr int kFirstMarkerId = 1;
constexpr int kLoopIdLimit = 32765;
constexpr int kCueIdLimit = 32767;

constexpr std::uint32_t kWavLoopForward = 0;
constexpr std::uint32_t kWavLoopAlternating = 1;
constexpr std::uint32_t kWavLoopBackward = 2;

constexpr std::int16_t kAiffPlayForward = 1;
constexpr std::int16_t kAiffPlayForwardBackward = 2;

constexpr int kMaxMidi = 127;

std::string decimal(std::uint64_t value) { return std::to_string(value); }

// Positions and cue ids come from the file: the identity hash of the standard library
// would let a file put every cue point into one bucket. Mixed into 64 bits,
// such positions can no longer be chosen.
struct PositionHash {
  std::size_t operator()(std::uint32_t position) const {
    std::uint64_t h = position;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }
};

std::int16_t playModeFor(std::uint32_t type, std::uint64_t loopNumber, std::vector<std::string>& warnings) {
  switch (type) {
    case kWavLoopForward:
      return kAiffPlayForward;
    case kWavLoopAlternating:
      return kAiffPlayForwardBackward;
    case kWavLoopBackward:
      warnings.push_back(
          formatText(tr("Loop %@: AIFF has no backward loops – converted to a forward loop."), {decimal(loopNumber)}));
      return kAiffPlayForward;
    default:
      warnings.push_back(formatText(tr("Loop %@: unknown loop type %@ – converted to a forward loop."),
                                    {decimal(loopNumber), decimal(type)}));
      return kAiffPlayForward;
  }
}

// Cents above the unity note: the pitch fraction counts 1/2^32 of a semitone.
std::int64_t fractionCents(std::uint32_t midiPitchFraction) {
  return static_cast<std::int64_t>(std::round(static_cast<double>(midiPitchFraction) / 4294967296.0 * 100.0));
}

std::int8_t velocityLimited(std::uint8_t velocity) {
  return static_cast<std::int8_t>(std::clamp<int>(velocity, 1, kMaxMidi));
}

std::int8_t noteLimited(std::uint8_t note) { return static_cast<std::int8_t>(std::min<int>(note, kMaxMidi)); }

AiffInstrument buildInstrument(const WavInfo& info, const std::vector<AiffLoop>& loops) {
  std::int64_t baseNote = 0;
  std::int64_t detune = 0;
  if (info.sampler) {
    // The recorded pitch lies cents above the unity note; the detune corrects
    // it toward the nearer of the two notes.
    const std::int64_t note = std::min<std::uint32_t>(info.sampler->midiUnityNote, kMaxMidi);
    const std::int64_t cents = fractionCents(info.sampler->midiPitchFraction);
    if (cents < 51) {
      baseNote = note;
      detune = -cents;
    } else {
      baseNote = note + 1;
      detune = 100 - cents;
    }
  }
  if (info.instrument &&
      (!info.sampler || info.instrument->unshiftedNote == std::min<std::uint32_t>(info.sampler->midiUnityNote, kMaxMidi))) {
    baseNote = info.instrument->unshiftedNote;
    detune = info.instrument->fineTune;
  }

  AiffInstrument inst;
  inst.baseNote = static_cast<std::int8_t>(std::min<std::int64_t>(baseNote, kMaxMidi));
  inst.detune = static_cast<std::int8_t>(std::clamp<std::int64_t>(detune, -50, 50));
  if (info.instrument) {
    inst.lowNote = noteLimited(info.instrument->lowNote);
    inst.highNote = noteLimited(info.instrument->highNote);
    inst.lowVelocity = velocityLimited(info.instrument->lowVelocity);
    inst.highVelocity = velocityLimited(info.instrument->highVelocity);
    inst.gain = info.instrument->gain;
  } else {
    inst.lowNote = 0;
    inst.highNote = kMaxMidi;
    inst.lowVelocity = 1;
    inst.highVelocity = kMaxMidi;
    inst.gain = 0;
  }
  // A missing loop stays {0, 0, 0}: no looping, no markers.
  if (!loops.empty()) inst.sustainLoop = loops[0];
  if (loops.size() >= 2) inst.releaseLoop = loops[1];
  return inst;
}

constexpr std::size_t kMaxMarkerNameBytes = 255;

// The INFO entries that become AIFF text chunks.
constexpr std::pair<const char*, const char*> kInfoToAiffText[] = {
    {"INAM", "NAME"}, {"IART", "AUTH"}, {"ICOP", "(c) "}, {"ICMT", "ANNO"}};

// The names a file gives its cue points: the first label of each, or the
// text of its region when it has no label; empty ones name nothing.
struct CueNames {
  std::unordered_map<std::uint32_t, std::string, PositionHash> labels;
  std::unordered_map<std::uint32_t, std::uint32_t, PositionHash> regionLengths;
  std::unordered_map<std::uint32_t, std::string, PositionHash> labelsAt;  // by frame, the first labelled cue point there

  CueNames() = default;
  explicit CueNames(const WavInfo& info) {
    for (const CueText& label : info.labels) {
      if (!label.text.empty()) labels.emplace(label.cueID, label.text);
    }
    for (const CueRegion& region : info.regions) {
      if (!region.text.empty()) labels.emplace(region.cueID, region.text);
      if (region.sampleLength > 0) regionLengths.emplace(region.cueID, region.sampleLength);
    }
    for (const CuePoint& cue : info.cuePoints) {
      if (const std::string* name = label(cue.id)) labelsAt.emplace(cue.position, *name);
    }
  }

  const std::string* label(std::uint32_t cueID) const {
    const auto found = labels.find(cueID);
    return found == labels.end() ? nullptr : &found->second;
  }

  // A loop's own label, else that of a cue point at its start, which the
  // loop's start marker stands for.
  const std::string* loopLabel(std::uint32_t cueID, std::uint32_t start) const {
    if (const std::string* own = label(cueID)) return own;
    const auto found = labelsAt.find(start);
    return found == labelsAt.end() ? nullptr : &found->second;
  }
};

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
      warnings.push_back(tr("Some names or texts hold characters that AIFF (Mac OS Roman) cannot store – written as \"?\"."));
    }
    if (cut) warnings.push_back(tr("Some marker names are longer than 255 bytes – cut to 255 bytes."));
  }
};

// notCarried: the INFO entries of other kinds; droppedTexts: the texts of
// a second entry of a kind.
std::vector<AiffText> aiffTexts(const WavInfo& info, std::vector<std::string>& notCarried,
                                CutList& droppedTexts) {
  std::vector<AiffText> texts;
  for (const auto& [infoId, aiffId] : kInfoToAiffText) {
    const std::string* first = nullptr;
    for (const InfoText& entry : info.infoTexts) {
      if (entry.id != infoId || entry.text.empty()) continue;
      if (first == nullptr) {
        first = &entry.text;
        texts.push_back({aiffId, entry.text});
      } else if (entry.text != *first) {
        noteDroppedText(droppedTexts, entry.text);
      }
    }
  }
  for (const InfoText& entry : info.infoTexts) {
    const bool carried = std::any_of(std::begin(kInfoToAiffText), std::end(kInfoToAiffText),
                                      [&](const auto& pair) { return entry.id == pair.first; });
    if (!carried) noteOtherChunk(notCarried, "INFO " + entry.id);
  }
  return texts;
}

}  // namespace

AiffMetadata mapWavMetadata(const WavInfo& info, std::uint32_t frames, std::vector<std::string>& warnings,
                            const ConversionOptions& options) {
  const bool keepNamesAndText = options.namesAndText == NamesAndText::kept;
  AiffMetadata result;
  int nextId = kFirstMarkerId;
  std::vector<AiffLoop> loops;
  const CueNames names = keepNamesAndText ? CueNames(info) : CueNames();
  // The cue ids whose name reached a marker or a warning.
  std::unordered_set<std::uint32_t, PositionHash> namedIds;

  if (info.sampler) {
    std::uint64_t number = 0;  // invalid loops are numbered too
    for (const SampleLoop& loop : info.sampler->loops) {
      ++number;
      // The WAV end frame is inclusive; the AIFF end marker stands after it.
      const std::uint32_t startMarker = std::min(loop.start, frames);
      const std::uint32_t endMarker = loop.end < frames ? loop.end + 1 : frames;
      if (startMarker >= endMarker) {
        warnings.push_back(formatText(tr("Loop %@ is invalid (start %@, end %@) – skipped."),
                                      {decimal(number), decimal(loop.start), decimal(loop.end)}));
        continue;
      }
      if (nextId >= kLoopIdLimit) break;

      const std::string* named = names.loopLabel(loop.cueID, startMarker);
      const std::string label = named ? *named : "Loop " + decimal(number);
      if (keepNamesAndText && names.label(loop.cueID)) namedIds.insert(loop.cueID);
      result.markers.push_back({static_cast<std::int16_t>(nextId), startMarker, label + " Start"});
      result.markers.push_back({static_cast<std::int16_t>(nextId + 1), endMarker, label + " End"});
      const std::int16_t playMode = playModeFor(loop.type, number, warnings);
      if (loop.playCount != 0) {
        warnings.push_back(
            formatText(tr("Loop %@: a play count of %@ cannot be stored in AIFF (the loop plays indefinitely)."),
                       {decimal(number), decimal(loop.playCount)}));
      }
      loops.push_back({playMode, static_cast<std::int16_t>(nextId), static_cast<std::int16_t>(nextId + 1)});
      nextId += 2;
    }
    if (loops.size() > 2) {
      warnings.push_back(
          tr("AIFF supports only 2 loops (sustain/release) – loop 3 and above are kept as markers only."));
    }
  }

  // A cue point at a position that already has a marker adds nothing.
  std::unordered_set<std::uint32_t, PositionHash> taken;
  // The id limit bounds the markers, whatever count the cue chunk claims.
  taken.reserve(result.markers.size() + std::min<std::size_t>(info.cuePoints.size(), kCueIdLimit));
  for (const AiffMarker& marker : result.markers) taken.insert(marker.position);
  // Labels of dropped cue points, unless a loop's start marker carries them.
  CutList dropped;
  const auto noteDropped = [&](const CuePoint& cue) {
    const std::string* label = names.label(cue.id);
    if (label == nullptr) return;
    const bool carried = std::any_of(result.markers.begin(), result.markers.begin() + static_cast<std::ptrdiff_t>(2 * loops.size()),
                                     [&](const AiffMarker& m) { return m.position == cue.position && m.name == *label + " Start"; });
    if (!carried) noteDroppedName(dropped, *label);
  };
  for (const CuePoint& cue : info.cuePoints) {
    if (nextId == kCueIdLimit) break;
    const std::string* named = names.label(cue.id);
    const std::string label = named ? *named : "Cue " + decimal(cue.id);
    if (keepNamesAndText) namedIds.insert(cue.id);
    // A region keeps its end as a marker of its own.
    const auto region = names.regionLengths.find(cue.id);
    const bool hasRegion = region != names.regionLengths.end();
    const bool pastEnd = cue.position > frames;
    if (pastEnd || !taken.insert(cue.position).second) {
      noteDropped(cue);
    } else {
      result.markers.push_back({static_cast<std::int16_t>(nextId), cue.position, label});
      ++nextId;
    }
    // A region whose start frame is already marked still keeps its end.
    if (pastEnd || !hasRegion || nextId == kCueIdLimit) continue;
    const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{cue.position} + region->second, frames));
    if (!taken.insert(end).second) {
      noteDroppedName(dropped, label + " End");
      continue;
    }
    result.markers.push_back({static_cast<std::int16_t>(nextId), end, label + " End"});
    ++nextId;
  }

  if (keepNamesAndText) {
    std::vector<std::string> notCarried = info.otherChunks;
    if (!info.notes.empty()) noteOtherChunk(notCarried, "adtl note");
    // A label or region text that is not its cue point's name, or whose cue
    // point or loop is not written.
    CutList droppedTexts;
    const auto noteUnused = [&](std::uint32_t cueID, const std::string& text) {
      const std::string* name = names.label(cueID);
      if (!text.empty() && (!namedIds.contains(cueID) || name == nullptr || *name != text)) noteDroppedText(droppedTexts, text);
    };
    for (const CueText& label : info.labels) noteUnused(label.cueID, label.text);
    for (const CueRegion& region : info.regions) noteUnused(region.cueID, region.text);
    result.texts = aiffTexts(info, notCarried, droppedTexts);
    Fitting fitting;
    for (AiffMarker& marker : result.markers) marker.name = fitting.fit(marker.name, kMaxMarkerNameBytes);
    for (AiffText& text : result.texts) text.text = fitting.fit(text.text, std::string::npos);
    fitting.warn(warnings);
    if (!dropped.empty()) warnings.push_back(droppedNamesText(dropped));
    if (!droppedTexts.empty()) warnings.push_back(droppedTextsText(droppedTexts));
    if (!notCarried.empty()) warnings.push_back(notCarriedText(notCarried));
  }

  if (info.sampler || info.instrument) result.instrument = buildInstrument(info, loops);
  result.loops = std::move(loops);
  return result;
}

MetadataSummary summaryOf(const AiffMetadata& metadata) {
  MetadataSummary summary;
  if (metadata.instrument) {
    summary.rootKey = metadata.instrument->baseNote;
    summary.cents = metadata.instrument->detune;
  }
  summary.loops = static_cast<std::int64_t>(metadata.loops.size());
  summary.markers = static_cast<std::int64_t>(metadata.markers.size());
  return summary;
}

}  // namespace korvalt
