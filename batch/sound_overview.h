#pragma once
// A waveform overview: the lowest and highest level of every channel over
// each column of a sound's frames, filled on several threads while a window
// may already draw the columns that are in.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/mapped_file.h"
#include "engine/sound.h"

namespace korvalt {

struct LevelRange {
  float low = 0.0F;
  float high = 0.0F;
};

class SoundOverview {
 public:
  // columns is limited to the sound's frames, so that no column is empty.
  SoundOverview(const Sound& sound, std::int64_t columns);
  SoundOverview(const SoundOverview&) = delete;
  SoundOverview& operator=(const SoundOverview&) = delete;

  std::int64_t channels() const { return channels_; }
  std::int64_t columns() const { return columns_; }
  std::uint64_t frames() const { return frames_; }
  // The frames of column: [columnStart(column), columnStart(column + 1)).
  std::uint64_t columnStart(std::int64_t column) const;

  // Whether the column's ranges are in; from any thread.
  bool ready(std::int64_t column) const;
  // How many columns are in.
  std::int64_t readyColumns() const { return readyColumns_.load(std::memory_order_acquire); }
  // Only for a column that is ready.
  LevelRange range(std::int64_t channel, std::int64_t column) const {
    return ranges_[static_cast<std::size_t>(column * channels_ + channel)];
  }

 private:
  friend class OverviewFill;
  std::int64_t channels_ = 0;
  std::int64_t columns_ = 0;
  std::uint64_t frames_ = 0;
  std::vector<LevelRange> ranges_;  // column by column, each with every channel's
  std::unique_ptr<std::atomic<bool>[]> blockReady_;
  std::atomic<std::int64_t> readyColumns_{0};
};

// The columns of the loop view's overview: enough for a screen's width at
// scale 2; each pixel takes the columns it covers.
inline constexpr std::int64_t kViewOverviewColumns = 4096;

// The threads an overview is filled on: half the cores, at most 8, so that
// conversions and the window keep the rest.
int overviewThreads();

// Fills every column of overview from the sound's data in mapped, on up to
// threads threads (at least 1), giving back the pages read as it goes.
// Returns false as soon as cancelled() holds (asked often, from every
// thread); the columns filled by then stay. Throws for samples it cannot
// read (floating point) and with the system's error for a file that lost
// its pages meanwhile.
bool fillOverview(MappedFile& mapped, const Sound& sound, SoundOverview& overview,
                  const std::function<bool()>& cancelled, int threads);

}  // namespace korvalt
