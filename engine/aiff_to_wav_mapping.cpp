#include "aiff_to_wav_mapping.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "texts.h"
#include "wav_chunk_writer.h"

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
};

std::string decimal(std::int64_t value) { return std::to_string(value); }

// Rounds to nearest, halves away from zero; value lies within 0 to 2^32 - 1.
std::uint32_t roundedU32(double value) { return static_cast<std::uint32_t>(std::llround(value)); }

void appendLoop(const AiffLoop& loop, const char* name, const std::unordered_map<std::int16_t, std::uint32_t>& positions,
                std::vector<WavLoop>& loops, std::unordered_set<std::int16_t>& usedIds,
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
  loops.push_back({type, start, stop - 1});
  usedIds.insert(loop.beginMarker);
  usedIds.insert(loop.endMarker);
}

Bytes cueChunkData(const std::vector<std::uint32_t>& positions) {
  Bytes data;
  data.reserve(4 + 24 * positions.size());
  appendU32LE(data, static_cast<std::uint32_t>(positions.size()));
  std::uint32_t id = 0;
  for (const std::uint32_t position : positions) {
    appendU32LE(data, ++id);
    appendU32LE(data, position);
    data.insert(data.end(), {'d', 'a', 't', 'a'});
    appendU32LE(data, 0);  // chunk start: one data chunk
    appendU32LE(data, 0);  // block start: uncompressed
    appendU32LE(data, position);
  }
  return data;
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

Bytes smplChunkData(const Tuning& tuning, std::uint32_t wavSampleRate, const std::vector<WavLoop>& loops) {
  const std::uint32_t pitchFraction = roundedU32(tuning.fractionCents / 100.0 * 4294967296.0);
  const std::uint32_t samplePeriod = roundedU32(1e9 / static_cast<double>(std::max<std::uint32_t>(wavSampleRate, 1)));
  Bytes data;
  data.reserve(36 + 24 * loops.size());
  appendU32LE(data, 0);  // manufacturer
  appendU32LE(data, 0);  // product
  appendU32LE(data, samplePeriod);
  appendU32LE(data, tuning.unityNote);
  appendU32LE(data, pitchFraction);
  appendU32LE(data, 0);  // SMPTE format
  appendU32LE(data, 0);  // SMPTE offset
  appendU32LE(data, static_cast<std::uint32_t>(loops.size()));
  appendU32LE(data, 0);  // sampler data size
  std::uint32_t cueId = 0;
  for (const WavLoop& loop : loops) {
    appendU32LE(data, cueId++);
    appendU32LE(data, loop.type);
    appendU32LE(data, loop.start);
    appendU32LE(data, loop.end);
    appendU32LE(data, 0);  // fraction
    appendU32LE(data, 0);  // play count: endless
  }
  return data;
}

std::uint8_t byteOf(std::int64_t value) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(value)); }

}  // namespace

WavMetadata mapAiffMetadata(const AiffInfo& info, std::uint32_t framesUsed, std::uint32_t wavSampleRate,
                            std::vector<std::string>& warnings) {
  WavMetadata result;

  // The last marker of an id wins; positions past the written frames are
  // pulled back to the end.
  std::unordered_map<std::int16_t, std::uint32_t> positions;
  positions.reserve(std::min<std::size_t>(info.markers.size(), 65536));
  for (const AiffMarker& marker : info.markers) positions[marker.id] = std::min(marker.position, framesUsed);

  std::vector<WavLoop> loops;
  std::unordered_set<std::int16_t> usedIds;
  if (info.instrument) {
    appendLoop(info.instrument->sustainLoop, N_("Sustain loop"), positions, loops, usedIds, warnings);
    appendLoop(info.instrument->releaseLoop, N_("Release loop"), positions, loops, usedIds, warnings);
  }

  std::vector<std::uint32_t> cuePositions;
  for (const AiffMarker& marker : info.markers) {
    if (!usedIds.contains(marker.id) && marker.position <= framesUsed) cuePositions.push_back(marker.position);
  }
  if (!cuePositions.empty()) result.cueData = cueChunkData(cuePositions);
  result.cuePointCount = static_cast<std::int64_t>(cuePositions.size());

  if (!info.instrument) return result;
  const AiffInstrument& inst = *info.instrument;

  const std::int64_t note = std::clamp<std::int64_t>(inst.baseNote, 0, kMaxMidi);
  const std::int64_t detune = std::clamp<std::int64_t>(inst.detune, -kMaxDetune, kMaxDetune);
  result.smplData = smplChunkData(wavTuning(inst.baseNote, inst.detune, note), wavSampleRate, loops);

  const std::int64_t gain = std::clamp<std::int64_t>(inst.gain, -128, 127);
  result.instData = Bytes{
      byteOf(note),
      byteOf(detune),
      byteOf(gain),
      byteOf(std::clamp<std::int64_t>(inst.lowNote, 0, kMaxMidi)),
      byteOf(std::clamp<std::int64_t>(inst.highNote, 0, kMaxMidi)),
      byteOf(std::clamp<std::int64_t>(inst.lowVelocity, 1, kMaxMidi)),
      byteOf(std::clamp<std::int64_t>(inst.highVelocity, 1, kMaxMidi)),
  };
  if (gain != inst.gain) {
    warnings.push_back(
        formatText(tr("A gain of %@ dB does not fit into the WAV inst chunk – clamped."), {decimal(inst.gain)}));
  }

  result.rootKey = note;
  result.cents = detune;
  result.loopCount = static_cast<std::int64_t>(loops.size());
  return result;
}

}  // namespace korvalt
