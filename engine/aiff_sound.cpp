/*
 * Turns a parsed AIFF description into the format-neutral Sound, and translates play modes and
 * text fields between the two. soundOf does the work: it sets the layout and frame count, copies
 * the markers while indexing them by id, and then resolves the instrument's two loops through that
 * index. The index must therefore be complete before a loop is read. Texts come last and are
 * gathered into one value per field. No sample data is read here; the Sound gets only its offset
 * and length.
 */
#include "engine/aiff_sound.h"

#include <algorithm>
#include <unordered_map>

#include "engine/loop_marker_names.h"

namespace korvalt {

namespace {

constexpr std::int16_t kPlayForward = 1;
constexpr std::int16_t kPlayForwardBackward = 2;

// A loop names its markers by id; of two markers with one id the last one
// counts.
using LastMarkers = std::unordered_map<std::int16_t, const AiffMarker*>;

// number is the loop's fixed place, not a running count: with the sustain loop off, the release
// loop is the only entry and still carries 2.
void readLoop(const AiffLoop& loop, std::uint32_t number, const LastMarkers& markers, Sound& sound) {
  if (loop.playMode == kPlayNone) return;
  SoundLoop sl;
  sl.mode = aiffLoopMode(loop.playMode);
  sl.storedMode = static_cast<std::uint16_t>(loop.playMode);
  sl.number = number;
  sl.startMarker = loop.beginMarker;
  sl.endMarker = loop.endMarker;
  const auto begin = markers.find(loop.beginMarker);
  const auto end = markers.find(loop.endMarker);
  // A missing marker does not drop the loop. It is kept with its ids and play mode, and its
  // positions and names stay at their defaults.
  if (begin == markers.end() || end == markers.end()) {
    sl.markersMissing = true;
  } else {
    // The end marker stands after the loop's last frame.
    sl.start = begin->second->position;
    sl.end = end->second->position;
    sl.startMarkerName = begin->second->name;
    sl.endMarkerName = end->second->name;
    sl.name = sharedLoopName(sl.startMarkerName, sl.endMarkerName);
  }
  sound.loops.push_back(std::move(sl));
}

void readText(const AiffInfo& info, Sound& sound) {
  for (const TextField field : kTextFields) {
    // Annotations all go into the one comment; the other texts take the first.
    const bool comment = field == TextField::comment;
    std::string& kept = sound.text[field];
    for (const AiffText& chunk : info.texts) {
      if (chunk.text.empty() || chunk.id != aiffTextId(field)) continue;
      if (!kept.empty()) {
        if (!comment) {
          // A later text that differs from the kept one is set aside, and a repeat of it is
          // dropped: titles "Kick", "Kick", "Snare" give the title "Kick" and one extra, "Snare".
          if (chunk.text != kept) sound.text.extra.push_back(chunk.text);
          continue;
        }
        kept += '\n';
      }
      kept += chunk.text;
    }
  }
  // A separate pass, because a chunk skipped above for its empty text still counts here. However
  // many chunks of a field lost junk, its id is added once.
  for (const TextField field : kTextFields) {
    const bool junk = std::any_of(info.texts.begin(), info.texts.end(), [&](const AiffText& text) {
      return text.id == aiffTextId(field) && text.junkDropped;
    });
    if (junk) sound.text.junkDropped.emplace_back(aiffTextId(field));
  }
  const bool junk = std::any_of(info.comments.begin(), info.comments.end(), [](const AiffComment& note) { return note.junkDropped; });
  if (junk) sound.text.junkDropped.emplace_back("COMT");
  // Runs after the annotations are joined, so these notes follow them in the same comment, one per
  // line.
  for (const AiffComment& note : info.comments) {
    if (note.text.empty()) continue;
    if (!sound.text.comment.empty()) sound.text.comment += '\n';
    sound.text.comment += note.text;
  }
}

}  // namespace

LoopMode aiffLoopMode(std::int16_t playMode) {
  switch (playMode) {
    case kPlayForward:
      return LoopMode::forward;
    case kPlayForwardBackward:
      return LoopMode::alternating;
    default:
      return LoopMode::unknown;
  }
}

// Backward has no play mode of its own here and becomes forward, so a round trip through
// aiffLoopMode does not restore it.
std::int16_t aiffPlayMode(LoopMode mode) {
  switch (mode) {
    case LoopMode::alternating:
      return kPlayForwardBackward;
    case LoopMode::forward:
    case LoopMode::backward:
    case LoopMode::unknown:
      break;
  }
  return kPlayForward;
}

std::string_view aiffTextId(TextField field) {
  switch (field) {
    case TextField::title:
      return "NAME";
    case TextField::artist:
      return "AUTH";
    case TextField::copyright:
      return "(c) ";
    case TextField::comment:
      break;
  }
  return "ANNO";
}

// The start name decides whenever it is not empty, even if the end name has another stem; the end
// name is looked at only for an unnamed start.
std::string sharedLoopName(const std::string& start, const std::string& end) {
  if (start.ends_with(kStartSuffix)) return start.substr(0, start.size() - kStartSuffix.size());
  if (!start.empty()) return start;
  if (end.ends_with(kEndSuffix)) return end.substr(0, end.size() - kEndSuffix.size());
  return end;
}

Sound soundOf(const AiffInfo& info) {
  Sound sound;
  sound.format = SoundFormat::aiff;
  sound.aifc = info.aifc;
  sound.channels = info.channels;
  sound.sampleRate = info.sampleRate;
  // Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2.
  const std::int64_t sampleBytes = (info.sampleSize + 7) / 8;
  sound.encoding = {info.sampleSize, sampleBytes, info.littleEndian ? ByteOrder::littleEndian : ByteOrder::bigEndian,
                    info.floatingPoint};
  sound.data = {info.soundDataOffset, info.soundDataLength, info.soundSizeUnset};
  const std::int64_t frameBytes = info.channels * sampleBytes;
  // Zero channels or a zero sample size would divide by zero, so they count as no frames. A
  // partial frame at the end is not counted.
  const auto framesPresent = frameBytes > 0 ? static_cast<std::uint64_t>(info.soundDataLength / frameBytes) : 0;
  // A writer that could not set the SSND size could not set the frame count
  // either; a count it did set still limits the frames.
  const bool framesUnset = info.soundSizeUnset && info.sampleFrames == 0;
  sound.frames = framesUnset ? framesPresent : std::min(framesPresent, static_cast<std::uint64_t>(info.sampleFrames));

  sound.markers.reserve(info.markers.size());
  // Holds pointers into info.markers, which outlives it. Markers that share an id all stay in
  // sound.markers; only this lookup narrows them to one.
  LastMarkers last;
  // Ids are 16-bit, so there are at most 65536 distinct keys however many markers the file lists.
  last.reserve(std::min<std::size_t>(info.markers.size(), 65536));
  for (const AiffMarker& marker : info.markers) {
    sound.markers.push_back({marker.id, marker.position, marker.name, 0});
    last[marker.id] = &marker;
  }
  if (info.instrument) {
    const AiffInstrument& inst = *info.instrument;
    readLoop(inst.sustainLoop, 1, last, sound);
    readLoop(inst.releaseLoop, 2, last, sound);
    sound.instrument = Instrument{inst.baseNote,    inst.detune,       inst.lowNote, inst.highNote,
                                  inst.lowVelocity, inst.highVelocity, inst.gain};
  }
  readText(info, sound);
  sound.notCarried = info.otherChunks;
  sound.chunks = info.chunks;
  sound.chunksNotListed = info.chunksNotListed;
  return sound;
}

Sound readAiffSound(ByteView file, ExtraFormats extra) { return soundOf(readAiffWith(file, extra)); }

}  // namespace korvalt
