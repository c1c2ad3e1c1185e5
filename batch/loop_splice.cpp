/*
 * Lays out the frames heard around a loop's turning point and reads their levels. The frame
 * numbers come first, chosen by loop mode, with the seam noted between the two runs; then each
 * listed frame is read from the mapped file and split by channel, so levels[c][i] belongs to
 * frames[i].
 */
#include "batch/loop_splice.h"

#include <algorithm>

#include "batch/sample_levels.h"
#include "engine/mapped_read_guard.h"

namespace korvalt {

namespace {

// count frames from first on, forward or backward.
void appendRun(std::vector<std::uint64_t>& frames, std::uint64_t first, std::uint64_t count, bool forward) {
  for (std::uint64_t i = 0; i < count; ++i) frames.push_back(forward ? first + i : first - i);
}

}  // namespace

LoopSplice loopSplice(const MappedFile& mapped, const Sound& sound, const SoundLoop& loop, std::uint64_t around) {
  LoopSplice splice;
  // Past this check n is at least 1 and every frame number lies in the sound, so no subtraction
  // below wraps under zero.
  if (loop.start >= loop.end || loop.end > sound.frames || around == 0) return splice;
  const std::uint64_t n = std::min(around, loop.end - loop.start);
  switch (loop.mode) {
    case LoopMode::backward:
      // For a loop from 100 to 200 and n of 3: 102, 101, 100, then 199, 198, 197.
      appendRun(splice.frames, loop.start + n - 1, n, false);
      splice.seam = splice.frames.size();
      appendRun(splice.frames, loop.end - 1, n, false);
      break;
    case LoopMode::alternating:
      // The turn plays the last frame once and goes back from the one before.
      appendRun(splice.frames, loop.end - n, n, true);
      splice.seam = splice.frames.size();
      // With an end of 200 and n of 3: 197, 198, 199, then 198, 197. With n of 1 nothing follows
      // the seam, which then equals frames.size().
      if (n > 1) appendRun(splice.frames, loop.end - 2, n - 1, false);
      break;
    case LoopMode::forward:
    case LoopMode::unknown:
      appendRun(splice.frames, loop.end - n, n, true);
      splice.seam = splice.frames.size();
      appendRun(splice.frames, loop.start, n, true);
      break;
  }
  const SampleReading reading = sampleReading(sound);
  splice.levels.assign(static_cast<std::size_t>(sound.channels), std::vector<float>(splice.frames.size()));
  guardedMappedRead(mapped, [&] {
    const ByteView view = mapped.view();
    const auto offset = static_cast<std::uint64_t>(sound.data.offset);
    const auto frameBytes = static_cast<std::uint64_t>(reading.frameBytes);
    for (std::size_t i = 0; i < splice.frames.size(); ++i) {
      const std::uint8_t* frame = view.bytes(offset + splice.frames[i] * frameBytes, frameBytes).data();
      for (std::size_t c = 0; c < splice.levels.size(); ++c) {
        splice.levels[c][i] = sampleLevel(reading.value(frame + c * static_cast<std::size_t>(reading.containerBytes)));
      }
    }
  });
  return splice;
}

}  // namespace korvalt
