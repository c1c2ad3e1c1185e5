/*
 * Turns the chunk records of a WavInfo into a Sound, the form shared with other formats. Names and
 * region lengths are first indexed by cue id, then attached to the loops and markers that use
 * those ids. INFO entries are sorted into text fields, and what has no place in a Sound is listed
 * as not carried. The functions for loop types and INFO ids translate in both directions, so
 * reading and writing use the same terms.
 */
#include "engine/wav_sound.h"

#include <unordered_map>

#include "engine/file_value_hash.h"
#include "engine/other_chunks.h"

namespace korvalt {

namespace {

constexpr std::uint32_t kLoopForward = 0;
constexpr std::uint32_t kLoopAlternating = 1;
constexpr std::uint32_t kLoopBackward = 2;

// The name a file gives each cue id: its first non-empty label, else the
// text of its first region with one; and the length of its first region.
struct CueNames {
  // Points into the texts of the WavInfo, which must outlive this index and stay unchanged.
  std::unordered_map<std::uint32_t, const std::string*, FileValueHash> names;
  std::unordered_map<std::uint32_t, std::uint32_t, FileValueHash> regionLengths;

  explicit CueNames(const WavInfo& info) {
    // emplace keeps an existing entry, so the first text wins and labels go before regions. An
    // empty label for cue 3 doesn't block a region text "Verse".
    for (const CueText& label : info.labels) {
      if (!label.text.empty()) names.emplace(label.cueID, &label.text);
    }
    for (const CueRegion& region : info.regions) {
      if (!region.text.empty()) names.emplace(region.cueID, &region.text);
      // Zero lengths are skipped so that a later region can supply one; a lookup result of 0 then
      // means no length.
      if (region.sampleLength > 0) regionLengths.emplace(region.cueID, region.sampleLength);
    }
  }

  std::string name(std::uint32_t cueID) const {
    const auto found = names.find(cueID);
    return found == names.end() ? std::string() : *found->second;
  }

  std::uint64_t regionLength(std::uint32_t cueID) const {
    const auto found = regionLengths.find(cueID);
    return found == regionLengths.end() ? 0 : found->second;
  }
};

void readLoopsAndPitch(const WavInfo& info, const CueNames& names, Sound& sound) {
  if (!info.sampler) return;
  sound.recordedPitch = RecordedPitch{info.sampler->midiUnityNote, info.sampler->midiPitchFraction};
  std::uint32_t number = 0;
  for (const SampleLoop& loop : info.sampler->loops) {
    SoundLoop sl;
    // smpl names the loop's last frame.
    sl.start = loop.start;
    // The end is exclusive: frames 100 to 199 become 100 and 200. Widening before the addition
    // keeps 0xFFFFFFFF from wrapping to 0.
    sl.end = std::uint64_t{loop.end} + 1;
    sl.mode = wavLoopMode(loop.type);
    // An unrecognised type becomes unknown here; the stored number beside it lets wavLoopType give
    // it back.
    sl.storedMode = loop.type;
    sl.playCount = loop.playCount;
    sl.number = ++number;
    sl.id = loop.cueID;
    sl.name = names.name(loop.cueID);
    sound.loops.push_back(std::move(sl));
  }
}

// Each cue point becomes a marker, named or not. The point texts keep all labels and regions,
// including the empty and repeated ones that the name index passes over.
void readCuePoints(const WavInfo& info, const CueNames& names, Sound& sound) {
  sound.markers.reserve(info.cuePoints.size());
  for (const CuePoint& cue : info.cuePoints) {
    sound.markers.push_back({cue.id, cue.position, names.name(cue.id), names.regionLength(cue.id)});
  }
  for (const CueText& label : info.labels) sound.pointTexts.push_back({label.cueID, label.text});
  for (const CueRegion& region : info.regions) sound.pointTexts.push_back({region.cueID, region.text});
}

void readText(const WavInfo& info, Sound& sound) {
  // Going field by field groups the extra texts by field rather than in file order.
  for (const TextField field : kTextFields) {
    std::string& kept = sound.text[field];
    for (const InfoText& entry : info.infoTexts) {
      if (entry.text.empty() || infoTextField(entry.id) != field) continue;
      // The first text fills the field, an equal one is dropped and a different one goes to the
      // extras: comments "A", "A", "B" keep "A" and add "B".
      if (kept.empty()) {
        kept = entry.text;
      } else if (entry.text != kept) {
        sound.text.extra.push_back(entry.text);
      }
    }
  }
  sound.notCarried = info.otherChunks;
  if (!info.notes.empty()) noteOtherChunk(sound.notCarried, "adtl note");
  for (const InfoText& entry : info.infoTexts) {
    // Noted even when the entry's text is empty, since only the id is looked at.
    if (!infoTextField(entry.id)) noteOtherChunk(sound.notCarried, "INFO " + entry.id);
  }
}

}  // namespace

LoopMode wavLoopMode(std::uint32_t type) {
  switch (type) {
    case kLoopForward:
      return LoopMode::forward;
    case kLoopAlternating:
      return LoopMode::alternating;
    case kLoopBackward:
      return LoopMode::backward;
    default:
      return LoopMode::unknown;
  }
}

// The stored type matters only for an unknown mode: type 7 reads as unknown and comes back as 7.
std::uint32_t wavLoopType(LoopMode mode, std::uint32_t storedMode) {
  switch (mode) {
    case LoopMode::forward:
      return kLoopForward;
    case LoopMode::alternating:
      return kLoopAlternating;
    case LoopMode::backward:
      return kLoopBackward;
    case LoopMode::unknown:
      break;
  }
  return storedMode;
}

std::string_view infoTextId(TextField field) {
  switch (field) {
    case TextField::title:
      return "INAM";
    case TextField::artist:
      return "IART";
    case TextField::copyright:
      return "ICOP";
    case TextField::comment:
      break;
  }
  return "ICMT";
}

// Searches through infoTextId, so the pairs of field and id are kept in one place. The match is
// exact, including case.
std::optional<TextField> infoTextField(std::string_view id) {
  for (const TextField field : kTextFields) {
    if (infoTextId(field) == id) return field;
  }
  return std::nullopt;
}

Sound soundOf(const WavInfo& info) {
  Sound sound;
  sound.format = SoundFormat::wav;
  sound.channels = info.channels;
  sound.sampleRate = info.sampleRate;
  sound.encoding = {info.bitsPerSample, info.bytesPerSample, info.byteOrder, info.floatingPoint};
  sound.data = {info.dataOffset, info.dataLength, info.dataSizeUnset};
  const std::int64_t frameBytes = info.channels * info.bytesPerSample;
  // A trailing partial frame isn't counted: 1003 bytes in 4-byte frames are 250. The guard avoids
  // dividing by zero for a WavInfo without a format.
  if (frameBytes > 0) sound.frames = static_cast<std::uint64_t>(info.dataLength / frameBytes);
  const CueNames names(info);
  readLoopsAndPitch(info, names, sound);
  readCuePoints(info, names, sound);
  if (info.instrument) {
    const InstrumentChunk& inst = *info.instrument;
    // Gain goes last here, unlike in the inst chunk, where it follows the fine tune.
    sound.instrument = Instrument{inst.unshiftedNote, inst.fineTune, inst.lowNote, inst.highNote,
                                  inst.lowVelocity,   inst.highVelocity, inst.gain};
  }
  readText(info, sound);
  sound.chunks = info.chunks;
  sound.chunksNotListed = info.chunksNotListed;
  return sound;
}

Sound readWavSound(ByteView file, ExtraFormats extra) { return soundOf(readWavWith(file, extra)); }

}  // namespace korvalt
