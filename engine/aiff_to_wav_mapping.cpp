#include "aiff_to_wav_mapping.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "other_chunks.h"
#include "texts.h"

namespace korvalt {
namespace {

constexpr std::int16_t kPlayNone = 0;
constexpr std::int16_t kPlayForward = 1;
constexpr std::int16_t kPlayForwardBackward = 2;

constexpr std::uint32_t kWavLoopForward = 0;
constexpr std::uint32_t kWavLoopAlternating = 1;

constexpr std::int64_t kMaxMidi = 127;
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

// The AIFF text chunks in the order of their INFO entries.
constexpr std::pair<const char*, const char*> kAiffTextToInfo[] = {
    {"NAME", "INAM"}, {"AUTH", "IART"}, {"(c) ", "ICOP"}, {"ANNO", "ICMT"}};

constexpr std::string_view kStartSuffix = " Start";
constexpr std::string_view kEndSuffix = " End";

// The name two loop markers share: "X" of "X Start" and "X End".
std::string loopLabel(const std::string& begin, const std::string& end) {
  if (begin.ends_with(kStartSuffix)) return begin.substr(0, begin.size() - kStartSuffix.size());
  if (!begin.empty()) return begin;
  if (end.ends_with(kEndSuffix)) return end.substr(0, end.size() - kEndSuffix.size());
  return end;
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

// Rounds to nearest, halves away from zero; value lies within 0 to 2^32 - 1.
std::uint32_t roundedU32(double value) { return static_cast<std::uint32_t>(std::llround(value)); }

using MarkerNames = std::unordered_map<std::int16_t, std::string>;

void appendLoop(const AiffLoop& loop, const char* name, const std::unordered_map<std::int16_t, std::uint32_t>& positions,
                const MarkerNames& names, std::vector<WavLoop>& loops, std::unordered_set<std::int16_t>& usedIds,
                std::vector<std::string>& warnings) {
  if (loop.playMode == kPlayNone) return;
  const auto begin = positions.find(loop.beginMarker);
  const auto end = positions.find(loop.endMarker);
  if (begin == positions.end() || end == positions.end()) {
    warnings.push_back(formatText(tr("%@: the associated markers are missing – skipped."), {tr(name)}));
    return;
  }
  const std::uint32_t start = begin->second;
  const std::uint32_t stop = end->second;
  if (start >= stop) {
    warnings.push_back(
        formatText(tr("%@ is invalid (start %@, end %@) – skipped."), {tr(name), decimal(start), decimal(stop)}));
    return;
  }
  std::uint32_t type = kWavLoopForward;
  if (loop.playMode == kPlayForwardBackward) {
    type = kWavLoopAlternating;
  } else if (loop.playMode != kPlayForward) {
    warnings.push_back(formatText(tr("%@: unknown play mode %@ – converted to a forward loop."),
                                  {tr(name), decimal(loop.playMode)}));
  }
  // The AIFF end marker stands after the loop's last frame; WAV names that frame.
  const auto nameOf = [&](std::int16_t id) {
    const auto found = names.find(id);
    return found == names.end() ? std::string() : found->second;
  };
  const std::string beginName = nameOf(loop.beginMarker);
  const std::string endName = nameOf(loop.endMarker);
  const std::string label = loopLabel(beginName, endName);
  // A second conversion names the markers after the label again.
  const std::string startSuffix(kStartSuffix);
  const std::string endSuffix(kEndSuffix);
  if (!label.empty() && (beginName != label + startSuffix || endName != label + endSuffix)) {
    warnings.push_back(formatText(tr("%@: a WAV loop keeps one name – its markers become \"%@\" and \"%@\" again."),
                                  {tr(name), label + startSuffix, label + endSuffix}));
  }
  loops.push_back({type, start, stop - 1, label});
  usedIds.insert(loop.beginMarker);
  usedIds.insert(loop.endMarker);
}

// The INFO entries of the AIFF text chunks and comments; droppedTexts: a
// second NAME, AUTH or "(c) " that says something else.
std::vector<InfoText> infoTexts(const AiffInfo& info, CutList& droppedTexts) {
  std::vector<InfoText> entries;
  for (const auto& [aiffId, infoId] : kAiffTextToInfo) {
    const bool comment = std::string_view(aiffId) == "ANNO";
    std::string text;
    for (const AiffText& chunk : info.texts) {
      if (chunk.id != aiffId || chunk.text.empty()) continue;
      // Annotations all go into the one comment; the other texts take the first.
      if (!text.empty()) {
        if (!comment) {
          if (chunk.text != text) noteDroppedText(droppedTexts, chunk.text);
          continue;
        }
        text += '\n';
      }
      text += chunk.text;
    }
    if (comment) {
      for (const AiffComment& note : info.comments) {
        if (note.text.empty()) continue;
        if (!text.empty()) text += '\n';
        text += note.text;
      }
    }
    if (!text.empty()) entries.push_back({infoId, text});
  }
  return entries;
}

// The text chunks whose junk was left out, in the order of their INFO
// entries and then COMT.
std::vector<std::string> textsWithJunk(const AiffInfo& info) {
  std::vector<std::string> ids;
  for (const auto& [aiffId, infoId] : kAiffTextToInfo) {
    const bool junk = std::any_of(info.texts.begin(), info.texts.end(),
                                  [&](const AiffText& text) { return text.id == aiffId && text.junkDropped; });
    if (junk) ids.emplace_back(aiffId);
  }
  const bool junk = std::any_of(info.comments.begin(), info.comments.end(), [](const AiffComment& note) { return note.junkDropped; });
  if (junk) ids.emplace_back("COMT");
  return ids;
}

// The cue points of the markers no loop uses, in file order. A marker named
// "X End" after an unpaired marker "X" ends X's region instead.
// dropped: the names of markers past the end, when names are kept.
std::vector<WavCue> wavCues(const AiffInfo& info, std::uint32_t framesUsed,
                            const std::unordered_set<std::int16_t>& usedIds, bool keepNames,
                            CutList& dropped) {
  std::vector<WavCue> cues;
  std::unordered_map<std::string, std::size_t> openRegions;
  for (const AiffMarker& marker : info.markers) {
    if (usedIds.contains(marker.id)) continue;
    if (marker.position > framesUsed) {
      if (keepNames && !marker.name.empty()) noteDroppedName(dropped, marker.name);
      continue;
    }
    if (!keepNames) {
      cues.push_back({marker.position, {}, 0});
      continue;
    }
    if (marker.name.ends_with(kEndSuffix)) {
      const auto start = openRegions.find(marker.name.substr(0, marker.name.size() - kEndSuffix.size()));
      if (start != openRegions.end() && marker.position > cues[start->second].position) {
        cues[start->second].regionLength = marker.position - cues[start->second].position;
        openRegions.erase(start);
        continue;
      }
    }
    if (!marker.name.empty()) openRegions.try_emplace(marker.name, cues.size());
    cues.push_back({marker.position, marker.name, 0});
  }
  return cues;
}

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

}  // namespace

WavMetadata mapAiffMetadata(const AiffInfo& info, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                            std::vector<std::string>& warnings, const ConversionOptions& options) {
  const bool keepNamesAndText = options.namesAndText == NamesAndText::kept;
  WavMetadata result;

  // The last marker of an id wins; positions past the written frames are
  // pulled back to the end.
  std::unordered_map<std::int16_t, std::uint32_t> positions;
  positions.reserve(std::min<std::size_t>(info.markers.size(), 65536));
  for (const AiffMarker& marker : info.markers) positions[marker.id] = std::min(marker.position, framesUsed);

  // Names like positions: the last marker of an id wins.
  MarkerNames names;
  if (keepNamesAndText) {
    for (const AiffMarker& marker : info.markers) names[marker.id] = marker.name;
  }

  std::vector<WavLoop> loops;
  std::unordered_set<std::int16_t> usedIds;
  if (info.instrument) {
    appendLoop(info.instrument->sustainLoop, N_("Sustain loop"), positions, names, loops, usedIds, warnings);
    appendLoop(info.instrument->releaseLoop, N_("Release loop"), positions, names, loops, usedIds, warnings);
  }

  CutList dropped;
  const std::vector<WavCue> cues = wavCues(info, framesUsed, usedIds, keepNamesAndText, dropped);
  std::uint32_t cueId = 0;
  for (const WavCue& cue : cues) {
    ++cueId;
    result.cuePoints.push_back({cueId, cue.position});
    if (!cue.label.empty()) result.labels.push_back({cueId, cue.label});
  }

  // Labels need loop ids apart from the cue points' 1 to n; without any
  // label the ids stay as they are without kept names.
  const bool labelled =
      std::any_of(cues.begin(), cues.end(), [](const WavCue& cue) { return !cue.label.empty() || cue.regionLength > 0; }) ||
      std::any_of(loops.begin(), loops.end(), [](const WavLoop& loop) { return !loop.label.empty(); });
  const std::uint32_t firstLoopId = labelled ? static_cast<std::uint32_t>(cues.size()) + 1 : 0;
  if (keepNamesAndText) {
    std::uint32_t loopId = firstLoopId;
    for (const WavLoop& loop : loops) {
      if (!loop.label.empty()) result.labels.push_back({loopId, loop.label});
      ++loopId;
    }
    // The regions after every label: some readers stop at the first ltxt.
    cueId = 0;
    for (const WavCue& cue : cues) {
      ++cueId;
      if (cue.regionLength != 0) result.regions.push_back({cueId, cue.regionLength, "rgn ", {}});
    }
    CutList droppedTexts;
    result.infoTexts = infoTexts(info, droppedTexts);
    if (!dropped.empty()) warnings.push_back(droppedNamesText(dropped));
    if (!droppedTexts.empty()) warnings.push_back(droppedTextsText(droppedTexts));
    for (const std::string& id : textsWithJunk(info)) {
      warnings.push_back(formatText(tr("Unreadable characters were dropped from the “%@” text."), {id}));
    }
    if (!info.otherChunks.empty()) warnings.push_back(notCarriedText(info.otherChunks));
  }

  if (!info.instrument) return result;
  const AiffInstrument& inst = *info.instrument;

  const std::int64_t note = std::clamp<std::int64_t>(inst.baseNote, 0, kMaxMidi);
  const std::int64_t detune = std::clamp<std::int64_t>(inst.detune, -kMaxDetune, kMaxDetune);
  const Tuning tuning = wavTuning(inst.baseNote, inst.detune, note);
  SamplerChunk sampler;
  sampler.midiUnityNote = tuning.unityNote;
  sampler.midiPitchFraction = roundedU32(tuning.fractionCents / 100.0 * 4294967296.0);
  std::uint32_t loopId = firstLoopId;
  for (const WavLoop& loop : loops) sampler.loops.push_back({loopId++, loop.type, loop.start, loop.end, 0});
  result.sampler = std::move(sampler);
  result.samplePeriod = roundedU32(1e9 / static_cast<double>(std::max<std::uint32_t>(wavSampleRate, 1)));

  const std::int64_t gain = std::clamp<std::int64_t>(inst.gain, -128, 127);
  InstrumentChunk instrument;
  instrument.unshiftedNote = static_cast<std::uint8_t>(note);
  instrument.fineTune = static_cast<std::int8_t>(detune);
  instrument.gain = static_cast<std::int8_t>(gain);
  instrument.lowNote = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.lowNote, 0, kMaxMidi));
  instrument.highNote = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.highNote, 0, kMaxMidi));
  instrument.lowVelocity = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.lowVelocity, 1, kMaxMidi));
  instrument.highVelocity = static_cast<std::uint8_t>(std::clamp<std::int64_t>(inst.highVelocity, 1, kMaxMidi));
  result.instrument = instrument;
  if (gain != inst.gain) {
    warnings.push_back(
        formatText(tr("A gain of %@ dB does not fit into the WAV inst chunk – clamped."), {decimal(inst.gain)}));
  }
  return result;
}

MetadataSummary summaryOf(const WavMetadata& metadata) {
  MetadataSummary summary;
  if (metadata.instrument) {
    summary.rootKey = metadata.instrument->unshiftedNote;
    summary.cents = metadata.instrument->fineTune;
  }
  if (metadata.sampler) summary.loops = static_cast<std::int64_t>(metadata.sampler->loops.size());
  summary.cuePoints = static_cast<std::int64_t>(metadata.cuePoints.size());
  return summary;
}

}  // namespace korvalt
