#include "engine/sample_pieces.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/piece_buffer.h"
#include "platform/system.h"

namespace korvalt {

namespace {

// How many pieces past the last one reported the lanes may take: progress
// and the output's writeback stay close behind them even when the caller's
// thread is held up.
constexpr std::uint64_t kPiecesAhead = 4;

enum class Step { converted, nothingLeft, tooFarAhead, refused };

// What the two lanes share, under the mutex but for the fixed fields.
// Pieces are handed out in order; done marks the written ones, ready counts
// the written pieces from the start on, reported those whose progress the
// caller has reported.
struct Lanes {
  Lanes(const SamplePieces& shape_, const CheckFrames& check_, const ConvertFrames& convert_, MappedFile& source_,
        OutputFile& out_)
      : shape(shape_), check(check_), convert(convert_), source(source_), out(out_) {}

  const SamplePieces& shape;
  const CheckFrames& check;  // may be empty
  const ConvertFrames& convert;
  MappedFile& source;
  OutputFile& out;
  std::uint64_t region = 0;  // file offset of the first frame
  std::uint64_t count = 0;

  std::mutex mutex;
  std::condition_variable changed;
  // One lane writes at a time: two writes into one file meet on its inode's
  // lock, where the one that waits spins on the core. Held only around a
  // write, it makes the lanes take turns, one converting while the other
  // writes, and the one that waits sleeps.
  std::mutex writing;
  std::uint64_t next = 0;
  std::vector<bool> done;
  std::uint64_t ready = 0;
  std::uint64_t reported = 0;
  bool stopped = false;
  // The first of these ends the pass; a later one of the other lane is not kept.
  std::exception_ptr failure;
  bool refused = false;

  bool mayTake() const { return next < reported + kPiecesAhead; }

  // Reads, converts and writes the next piece. The source is read into the
  // lane's input buffer with the system's read rather than through the
  // mapping: the copy costs less than faulting the mapped pages in and
  // giving them back, and a file shortened meanwhile fails the read alone.
  // The helper waits while the lanes are too far ahead, and until the caller
  // has reported the first piece, so that a file failing at once fails on
  // the caller's thread alone.
  Step runNext(PieceBuffer& buffer, PieceBuffer& input, bool helper) {
    std::uint64_t index = 0;
    {
      std::unique_lock lock(mutex);
      if (helper) {
        changed.wait(lock, [&] { return stopped || next >= count || (reported > 0 && mayTake()); });
      }
      if (stopped || next >= count) return Step::nothingLeft;
      if (!mayTake()) return Step::tooFarAhead;
      index = next++;
    }
    const std::uint64_t first = index * shape.framesPerPiece;
    const std::uint64_t frames = std::min(shape.framesPerPiece, shape.frames - first);
    const std::uint64_t offset = region + first * shape.outputFrameBytes;
    const std::span<std::uint8_t> piece = buffer.place(offset, frames * shape.outputFrameBytes);
    const std::uint64_t at = shape.sourceOffset + first * shape.sourceFrameBytes;
    try {
      const std::span<std::uint8_t> in = input.place(at, frames * shape.sourceFrameBytes);
      source.readAt(at, in);
      if (check && !check(in, frames)) {
        refuse();
        return Step::refused;
      }
      convert(in, piece, frames);
      const std::lock_guard turn(writing);
      out.writeAt(offset, piece);
    } catch (...) {
      // The other lane stops before it takes another piece. A piece it
      // refused before decides how the pass ends.
      if (!stop(std::current_exception())) return Step::refused;
      throw;
    }
    {
      const std::lock_guard lock(mutex);
      done[index] = true;
      while (ready < count && done[ready]) ++ready;
    }
    changed.notify_all();
    return Step::converted;
  }

  // False when a refusal came first and error does not count.
  bool stop(std::exception_ptr error) {
    bool counts = true;
    {
      const std::lock_guard lock(mutex);
      counts = !refused;
      if (error && !failure && counts) failure = error;
      stopped = true;
    }
    changed.notify_all();
    return counts;
  }

  void refuse() {
    {
      const std::lock_guard lock(mutex);
      if (!failure) refused = true;
      stopped = true;
    }
    changed.notify_all();
  }

  // How the pass ended once both lanes are done: the first failure thrown.
  SamplePass outcome() {
    const std::lock_guard lock(mutex);
    if (failure) std::rethrow_exception(failure);
    return refused ? SamplePass::refused : SamplePass::written;
  }
};

// The helper lane's thread, stopped and joined however the caller leaves.
class HelperLane {
 public:
  explicit HelperLane(Lanes& lanes) : lanes_(lanes) {
    try {
      thread_ = std::thread([this] {
        try {
          PieceBuffer buffer(lanes_.shape.framesPerPiece * lanes_.shape.outputFrameBytes);
          PieceBuffer input(lanes_.shape.framesPerPiece * lanes_.shape.sourceFrameBytes);
          while (lanes_.runNext(buffer, input, true) == Step::converted) {
          }
        } catch (...) {
          // Failures of its pieces are kept already; this is for the buffer.
          lanes_.stop(std::current_exception());
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: the caller's lane takes every piece.
    }
  }
  ~HelperLane() {
    lanes_.stop(nullptr);
    if (thread_.joinable()) thread_.join();
  }
  HelperLane(const HelperLane&) = delete;
  HelperLane& operator=(const HelperLane&) = delete;

 private:
  Lanes& lanes_;
  std::thread thread_;
};

}  // namespace

void writeSamplePieces(MappedFile& source, const SamplePieces& shape, const ConvertFrames& convert, OutputFile& out,
                       const ProgressCallback& progress) {
  // Without a check no piece is refused.
  static_cast<void>(writeSamplePieces(source, shape, CheckFrames{}, convert, out, progress));
}

SamplePass writeSamplePieces(MappedFile& source, const SamplePieces& shape, const CheckFrames& check,
                             const ConvertFrames& convert, OutputFile& out, const ProgressCallback& progress) {
  if (shape.frames == 0) return SamplePass::written;
  Lanes lanes(shape, check, convert, source, out);
  lanes.count = (shape.frames + shape.framesPerPiece - 1) / shape.framesPerPiece;
  lanes.done.assign(lanes.count, false);
  lanes.region = out.reserve(shape.frames * shape.outputFrameBytes);
  PieceBuffer buffer(std::min(shape.framesPerPiece, shape.frames) * shape.outputFrameBytes);
  PieceBuffer input(std::min(shape.framesPerPiece, shape.frames) * shape.sourceFrameBytes);

  std::uint64_t reported = 0;
  // Waits until a piece not yet reported is written or a lane failed.
  const auto awaitReady = [&] {
    std::unique_lock lock(lanes.mutex);
    lanes.changed.wait(lock, [&] { return lanes.ready > reported || lanes.failure || lanes.refused; });
  };
  // Writeback and progress for the pieces written since
  // the last call, in order; rethrows the other lane's error. False once a
  // piece was refused.
  const auto reportReady = [&] {
    std::uint64_t ready = 0;
    {
      const std::lock_guard lock(lanes.mutex);
      if (lanes.failure) std::rethrow_exception(lanes.failure);
      if (lanes.refused) return false;
      ready = lanes.ready;
    }
    if (ready == reported) return true;
    const std::uint64_t frames = std::min(shape.frames, ready * shape.framesPerPiece);
    out.startWriteback(lanes.region + frames * shape.outputFrameBytes);
    while (reported < ready) {
      const std::uint64_t framesDone = std::min(shape.frames, (reported + 1) * shape.framesPerPiece);
      try {
        if (progress) progress(static_cast<double>(framesDone) / static_cast<double>(shape.frames));
      } catch (...) {
        lanes.stop(nullptr);
        throw;
      }
      {
        const std::lock_guard lock(lanes.mutex);
        lanes.reported = ++reported;
      }
      lanes.changed.notify_all();
    }
    return true;
  };

  // Declared after everything it uses, so that it is joined before they go.
  std::optional<HelperLane> helper;
  // A second lane only pays where a second core can run it.
  if (lanes.count > 1 && platform::usableCores() != 1) helper.emplace(lanes);
  for (Step step; (step = lanes.runNext(buffer, input, false)) != Step::nothingLeft;) {
    if (step == Step::refused) break;
    if (step == Step::tooFarAhead) awaitReady();
    if (!reportReady()) break;
  }
  while (reported < lanes.count) {
    awaitReady();
    if (!reportReady()) break;
  }
  helper.reset();
  return lanes.outcome();
}

}  // namespace korvalt
