/*
 * Reduces a sound to the lowest and highest level per channel and column, using several threads on
 * one mapped file. Each thread takes the next block of columns from a shared counter, scans its
 * frames, stores the ranges and then marks the block ready, so a drawing thread may read it while
 * others are still being filled. Finished blocks at the front let the mapping give back its pages.
 * An error or a cancellation in one thread stops the others before their next block, and the
 * caller hears of it once all have joined.
 */
#include "batch/sound_overview.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "batch/sample_levels.h"
#include "engine/mapped_read_guard.h"

namespace korvalt {

namespace {

// Columns are handed to the threads, and marked ready, this many at a time.
constexpr std::int64_t kBlockColumns = 8;

// Rounds up, so a short last block counts: 9 columns make 2 blocks.
std::int64_t blockCount(std::int64_t columns) { return (columns + kBlockColumns - 1) / kBlockColumns; }

// The same arithmetic as SampleReading::value, with size and byte order fixed at compile time so
// the inner loop does not test them. The little-endian bytes 34 12 give 0x1234, then 0x12340000.
template <int Bytes, bool BigEndian, bool OffsetBinary>
std::int32_t valueAt(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < Bytes; ++i) v = (v << 8) | p[BigEndian ? i : Bytes - 1 - i];
  v <<= 32 - 8 * Bytes;
  if constexpr (OffsetBinary) v ^= 0x80000000U;
  return static_cast<std::int32_t>(v);
}

// The lowest and highest value of each channel over frames frames from p.
template <int Bytes, bool BigEndian, bool OffsetBinary = false>
void scanFrames(const std::uint8_t* p, std::uint64_t frames, std::int64_t channels, std::int32_t* low,
                std::int32_t* high) {
  for (std::uint64_t f = 0; f < frames; ++f) {
    for (std::int64_t c = 0; c < channels; ++c, p += Bytes) {
      const std::int32_t v = valueAt<Bytes, BigEndian, OffsetBinary>(p);
      low[c] = std::min(low[c], v);
      high[c] = std::max(high[c], v);
    }
  }
}

using ScanFrames = void (*)(const std::uint8_t*, std::uint64_t, std::int64_t, std::int32_t*, std::int32_t*);

ScanFrames scannerFor(const SampleReading& reading) {
  const bool big = reading.byteOrder == ByteOrder::bigEndian;
  switch (reading.containerBytes) {
    case 1:
      // One byte has no order, so offset binary needs a single variant.
      if (reading.offsetBinary) return scanFrames<1, false, true>;
      return big ? scanFrames<1, true> : scanFrames<1, false>;
    case 2:
      return big ? scanFrames<2, true> : scanFrames<2, false>;
    case 3:
      return big ? scanFrames<3, true> : scanFrames<3, false>;
    default:
      return big ? scanFrames<4, true> : scanFrames<4, false>;
  }
}

}  // namespace

// A negative column count becomes 0. ranges_ and blockReady_ are sized from columns_ and
// channels_, which therefore must stay declared before them.
SoundOverview::SoundOverview(const Sound& sound, std::int64_t columns)
    : channels_(std::max<std::int64_t>(sound.channels, 0)),
      columns_(static_cast<std::int64_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(columns, 0)), sound.frames))),
      frames_(sound.frames),
      ranges_(static_cast<std::size_t>(columns_ * channels_)),
      blockReady_(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(blockCount(columns_)))) {}

// Splits the product so that frames times column cannot overflow. 10 frames in 4 columns start at
// 0, 2, 5 and 7, and column 4 gives 10, the end of the last one. There must be at least one
// column, or this divides by zero.
std::uint64_t SoundOverview::columnStart(std::int64_t column) const {
  const auto c = static_cast<std::uint64_t>(column);
  const auto n = static_cast<std::uint64_t>(columns_);
  return (frames_ / n) * c + (frames_ % n) * c / n;
}

bool SoundOverview::ready(std::int64_t column) const {
  return column >= 0 && column < columns_ &&
         blockReady_[static_cast<std::size_t>(column / kBlockColumns)].load(std::memory_order_acquire);
}

// The work of fillOverview, shared by its threads.
class OverviewFill {
 public:
  // The initializers use earlier members (reading_ for scan_, blocks_ for blockDone_), so the
  // order of declaration matters.
  OverviewFill(MappedFile& mapped, const Sound& sound, SoundOverview& overview, const std::function<bool()>& cancelled)
      : mapped_(mapped),
        overview_(overview),
        cancelled_(cancelled),
        reading_(sampleReading(sound)),
        scan_(scannerFor(reading_)),
        offset_(static_cast<std::uint64_t>(sound.data.offset)),
        blocks_(blockCount(overview.columns_)),
        blockDone_(static_cast<std::size_t>(blocks_), false) {
    // The whole data must lie in the file before any thread reads it.
    data_ = mapped.view().bytes(offset_, sound.frames * static_cast<std::uint64_t>(reading_.frameBytes)).data();
    // What zero bytes stand for depends on the encoding: 0 for signed samples, but the lowest
    // value, level -1.0, for offset binary.
    const std::uint8_t zeros[4] = {0, 0, 0, 0};
    silence_ = reading_.value(zeros);
  }

  void run() {
    try {
      // Each thread guards its own reads, and nothing may escape run(), as an exception leaving a
      // std::thread ends the program. The first error is the one kept.
      guardedMappedRead(mapped_, [&] { fillBlocks(); });
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      stop_ = true;
    }
  }

  // Call only after every thread has joined: error_ is read here without the lock.
  bool finish() const {
    if (error_) std::rethrow_exception(error_);
    return !stop_.load();
  }

 private:
  void fillBlocks() {
    const std::int64_t channels = overview_.channels_;
    std::vector<std::int32_t> low(static_cast<std::size_t>(channels));
    std::vector<std::int32_t> high(static_cast<std::size_t>(channels));
    const ByteView view = mapped_.view();
    for (;;) {
      if (stop_.load()) return;
      if (cancelled_ && cancelled_()) {
        stop_ = true;
        return;
      }
      // Hands each block to exactly one thread, so the ranges are written without a lock.
      const std::int64_t block = next_.fetch_add(1);
      if (block >= blocks_) return;
      const std::int64_t first = block * kBlockColumns;
      const std::int64_t end = std::min(first + kBlockColumns, overview_.columns_);
      for (std::int64_t column = first; column < end; ++column) {
        const std::uint64_t start = overview_.columnStart(column);
        const std::uint64_t frames = overview_.columnStart(column + 1) - start;
        const std::uint64_t at = start * static_cast<std::uint64_t>(reading_.frameBytes);
        // Starts from the opposite extremes, so the first sample replaces both.
        std::fill(low.begin(), low.end(), std::numeric_limits<std::int32_t>::max());
        std::fill(high.begin(), high.end(), std::numeric_limits<std::int32_t>::min());
        // A hole or a silent stretch is counted, not read sample by sample.
        if (view.zeroRun(offset_ + at) >= frames * static_cast<std::uint64_t>(reading_.frameBytes)) {
          std::fill(low.begin(), low.end(), silence_);
          std::fill(high.begin(), high.end(), silence_);
        } else {
          scan_(data_ + at, frames, channels, low.data(), high.data());
        }
        for (std::int64_t c = 0; c < channels; ++c) {
          LevelRange& range = overview_.ranges_[static_cast<std::size_t>(column * channels + c)];
          range = {sampleLevel(low[static_cast<std::size_t>(c)]), sampleLevel(high[static_cast<std::size_t>(c)])};
        }
      }
      // Must follow the writes to ranges_: this release pairs with the acquire in ready(), so
      // whoever sees the flag also sees the ranges.
      overview_.blockReady_[static_cast<std::size_t>(block)].store(true, std::memory_order_release);
      overview_.readyColumns_.fetch_add(end - first, std::memory_order_acq_rel);
      giveBackBefore(block);
    }
  }

  // The pages before the first block still being filled are no longer needed.
  void giveBackBefore(std::int64_t block) {
    // Blocks may finish out of order. With 0 and 2 done firstOpen_ stays at 1; once 1 is done it
    // moves to 3. Holding the lock through the release keeps the released positions rising.
    const std::lock_guard lock(mutex_);
    blockDone_[static_cast<std::size_t>(block)] = true;
    const std::int64_t before = firstOpen_;
    while (firstOpen_ < blocks_ && blockDone_[static_cast<std::size_t>(firstOpen_)]) ++firstOpen_;
    if (firstOpen_ == before) return;
    // The last block may be short, so the column is capped; at columns_ the frame is the end of
    // the data.
    const std::uint64_t frame = overview_.columnStart(std::min(firstOpen_ * kBlockColumns, overview_.columns_));
    mapped_.releaseBefore(offset_ + frame * static_cast<std::uint64_t>(reading_.frameBytes));
  }

  MappedFile& mapped_;
  SoundOverview& overview_;
  const std::function<bool()>& cancelled_;
  const SampleReading reading_;
  const ScanFrames scan_;
  const std::uint64_t offset_;
  const std::int64_t blocks_;
  const std::uint8_t* data_ = nullptr;
  std::int32_t silence_ = 0;
  std::atomic<std::int64_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<bool> blockDone_;
  std::int64_t firstOpen_ = 0;
  std::exception_ptr error_;
};

// hardware_concurrency() may return 0 when the count is unknown; the clamp still gives 1. 6 cores
// give 3 threads, 32 give 8.
int overviewThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1U, 8U)); }

bool fillOverview(MappedFile& mapped, const Sound& sound, SoundOverview& overview,
                  const std::function<bool()>& cancelled, int threads) {
  // Nothing to fill, and columnStart could not divide by zero columns.
  if (overview.columns() == 0 || overview.channels() == 0) return !(cancelled && cancelled());
  OverviewFill fill(mapped, sound, overview, cancelled);
  std::vector<std::thread> helpers;
  // The calling thread fills too, so only threads - 1 helpers are started.
  for (int i = 1; i < threads; ++i) helpers.emplace_back([&fill] { fill.run(); });
  fill.run();
  for (auto& helper : helpers) helper.join();
  return fill.finish();
}

}  // namespace korvalt
