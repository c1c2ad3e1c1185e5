/*
 * Builds one view of a file's sampler metadata that tests can compare, from what libsndfile
 * reports and from the raw bytes of a WAV inst chunk. libsndfile opens the file first, and a
 * failure there returns only the error. The first byte then picks one of two paths, because the
 * formats differ in the sign of the detune, in where gain and ranges come from and in how loop
 * modes are found.
 */
#include "tests/interop/meta_view.h"

#include <sndfile.h>

#include <algorithm>

#include "tests/interop/converter.h"
#include "tests/interop/peers.h"
#include "tests/support/temp_dir.h"

namespace korvalt::interop {

MetaReading readMetaView(const std::filesystem::path& file) {
  MetaReading reading;
  const SndfileMetadata meta = readMetadataWithSndfile(file);
  if (!meta.opened) {
    reading.error = meta.error;
    return reading;
  }
  const test::Bytes bytes = test::readFile(file);
  const bool wav = bytes.size() >= 4 && bytes[0] == 'R';
  MetaView& v = reading.view;
  for (const auto& cue : meta.cues) v.cues.push_back(cue.position);

  if (wav) {
    for (const auto& loop : meta.loops) {
      // A loop with any other mode, such as SF_LOOP_NONE, is left out of the view.
      if (loop.mode == SF_LOOP_FORWARD) v.loops.push_back({LoopMode::forward, loop.start, loop.end});
      else if (loop.mode == SF_LOOP_ALTERNATING) v.loops.push_back({LoopMode::alternating, loop.start, loop.end});
      else if (loop.mode == SF_LOOP_BACKWARD) v.loops.push_back({LoopMode::backward, loop.start, loop.end});
    }
    const auto inst = chunkData(bytes, "inst");
    // Bytes 0 to 6 are read below, so a shorter chunk counts as absent.
    const bool haveInst = inst && inst->size() >= 7;
    v.hasInstrument = meta.hasInstrument || haveInst;
    if (meta.hasInstrument) v.pitchCents = 100 * meta.basenote + meta.detune;
    if (haveInst) {
      const auto& i = *inst;
      const int unshifted = i[0];
      // The inst chunk's own tuning counts where no smpl chunk names
      // another note, as the chunk's definition gives it.
      if (!meta.hasInstrument || unshifted == std::min(meta.basenote, 127)) {
        // Note 60 with tuning byte 5 gives 6000 - 5 = 5995; byte 0xFB reads as -5 and gives 6005.
        v.pitchCents = 100 * unshifted - static_cast<std::int8_t>(i[1]);
      }
      v.gain = static_cast<std::int8_t>(i[2]);
      v.lowNote = i[3];
      v.highNote = i[4];
      v.lowVelocity = i[5];
      v.highVelocity = i[6];
    }
    return reading;
  }

  v.hasInstrument = meta.hasInstrument;
  if (meta.hasInstrument) {
    v.pitchCents = 100 * meta.basenote - meta.detune;
    v.gain = meta.gain;
    v.lowNote = meta.keyLow;
    v.highNote = meta.keyHigh;
    v.lowVelocity = meta.velocityLow;
    v.highVelocity = meta.velocityHigh;
    // libsndfile reports every AIFF loop as forward; its log keeps the
    // play mode, which it labels 801 for 1 and (wrongly) "backward" 802 for 2,
    // forward/backward in AIFF.
    for (std::size_t i = 0; i < meta.loops.size() && i < meta.aiffPlayModes.size(); ++i) {
      // Entry i of both lists must be the same loop, since only the index pairs them.
      const int raw = meta.aiffPlayModes[i];
      if (raw == SF_LOOP_FORWARD) v.loops.push_back({LoopMode::forward, meta.loops[i].start, meta.loops[i].end});
      else if (raw == SF_LOOP_BACKWARD)
        v.loops.push_back({LoopMode::alternating, meta.loops[i].start, meta.loops[i].end});
    }
  }
  return reading;
}

}  // namespace korvalt::interop
