#include "batch/batch_runner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "batch/ascii_case.h"
#include "batch/batch_sources.h"
#include "batch/folder_flushes.h"
#include "engine/core_share.h"
#include "platform/path_text.h"
#include "platform/system.h"

namespace korvalt {

namespace fs = std::filesystem;

namespace {

constexpr int kMostDefaultJobs = 8;
// Finished outputs waiting to be put in place at most: each is an open file.
// Those in place that wait for their folder's flush are closed and not counted.
constexpr std::size_t kMostWaiting = 64;
// Threads that flush finished outputs: a flush mostly waits for the disk,
// and the disk commits the flushes that wait together at once. One job
// finishes files slower than several, and more threads than it keeps busy
// only slow it down.
constexpr std::size_t kFlushThreads = 32;
constexpr std::size_t kOneJobFlushThreads = 4;
// How often the caller's thread looks at the cancel request: often, since
// the jobs see a cancel only through it and finish files meanwhile.
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// How often it tells the progress.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

std::uint64_t sizeOf(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(platform::systemPath(path), ec);
  return ec ? 0 : size;
}

std::uint64_t bytesOf(double fraction, std::uint64_t size) {
  const double clamped = std::clamp(fraction, 0.0, 1.0);
  return static_cast<std::uint64_t>(clamped * static_cast<double>(size));
}

bool isDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name every output name of source is made from (outputBaseName),
// without any numbering " (n)" at its end, in lower case (some file systems
// do not tell case apart). Two files of one family in one folder may take each
// other's output names.
std::string familyName(const fs::path& source) {
  std::string name = outputBaseName(source);
  for (;;) {
    const auto open = name.rfind(" (");
    if (name.empty() || name.back() != ')' || open == std::string::npos) break;
    if (!isDigits(name.substr(open + 2, name.size() - open - 3))) break;
    name.resize(open);
  }
  return asciiLower(std::move(name));
}

std::string folderKey(const fs::path& folder) {
  std::string key = pathText(folder.lexically_normal());
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// The places a conversion of file reads from or may write to, as folder and
// family: its source's and each folder its output may go to.
std::vector<std::string> familyKeys(const BatchFile& file) {
  const std::string family = familyName(file.source);
  const fs::path sourceFolder = file.source.parent_path();
  const fs::path outputFolder = file.choices.outputFolder.empty() ? sourceFolder : file.choices.outputFolder;
  std::vector<fs::path> folders{sourceFolder, outputFolder};
  if (file.choices.useSubfolder) {
    for (const SoundFormat format : kSoundFormats) folders.push_back(outputFolder / formatFolderName(format));
    if (file.options.outputFormat) folders.push_back(outputFolder / formatFolderName(SoundFormat::flac));
  }
  std::vector<std::string> keys;
  for (const auto& folder : folders) keys.push_back(folderKey(folder) + '\0' + family);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Wake-ups decided while a lock is held and sent once it is released, so
// that a woken thread does not at once block on the lock still held: one
// thread of each condition named.
class Wakes {
 public:
  void add(std::condition_variable& condition) {
    if (std::find(pending_.begin(), pending_.begin() + count_, &condition) == pending_.begin() + count_) {
      pending_[count_++] = &condition;
    }
  }
  // Releases the lock, then wakes.
  void send(std::unique_lock<std::mutex>& lock) {
    const auto pending = pending_;
    const std::size_t count = std::exchange(count_, 0);
    lock.unlock();
    for (std::size_t i = 0; i < count; ++i) pending[i]->notify_one();
  }
  // Before a wait: sends what is pending and takes the lock again; true
  // when it did, and what the wait was for must be looked at again.
  bool sendBeforeWait(std::unique_lock<std::mutex>& lock) {
    if (count_ == 0) return false;
    send(lock);
    lock.lock();
    return true;
  }
  // The threads of one side asleep on its condition, and how many of them
  // were woken and have not yet looked for work.
  struct Sleepers {
    std::condition_variable condition;
    std::size_t idle = 0;
    std::size_t woken = 0;
  };
  // Wakes one more of them while fewer are woken than there is work for.
  void wake(Sleepers& sleepers, std::size_t work) {
    if (sleepers.woken >= sleepers.idle || sleepers.woken >= work) return;
    ++sleepers.woken;
    add(sleepers.condition);
  }
  // Sleeps among sleepers until ready() holds.
  template <typename Ready>
  void waitUntil(std::unique_lock<std::mutex>& lock, Sleepers& sleepers, Ready ready) {
    while (!ready()) {
      if (sendBeforeWait(lock)) continue;
      ++sleepers.idle;
      sleepers.condition.wait(lock);
      --sleepers.idle;
      if (sleepers.woken > 0) --sleepers.woken;
    }
  }

 private:
  std::array<std::condition_variable*, 3> pending_{};
  std::size_t count_ = 0;
};

// Runs the folder flush that waited longest with the lock released; false
// when none waits. taken() and done() decide what to wake, with the lock held.
template <typename Taken, typename Done>
bool runWaitingFolder(FolderFlushes& folders, Wakes& wakes, std::unique_lock<std::mutex>& lock, Taken taken,
                      Done done) {
  const auto folder = folders.take();
  if (!folder) return false;
  taken();
  wakes.send(lock);
  folder->run();
  lock.lock();
  folder->done = true;
  done();
  return true;
}

// Flushes prepared files to the disk on a few threads of their own while
// the caller's thread converts the next ones; the threads then put them in
// place in list order, each after its own flush, and flush the folders that
// took them; a file's line goes out once its folder is flushed.
// The flushes of files finished close together are done by the disk
// together instead of one after the other, and a folder that took several
// of them is flushed once. The threads and the caller each wait on a
// condition of their own, and a change wakes one thread of the side that
// can act on it, and only while one waits.
class Flushers {
 public:
  explicit Flushers(BatchOutputs& outputs) : outputs_(outputs) {
    for (std::size_t i = 0; i < kOneJobFlushThreads; ++i) threads_.emplace_back([this] { run(); });
  }
  ~Flushers() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    flushers_.condition.notify_all();
    for (auto& thread : threads_) thread.join();
  }
  Flushers(const Flushers&) = delete;
  Flushers& operator=(const Flushers&) = delete;

  void add(std::size_t index, PreparedReport prepared) {
    std::unique_lock lock(mutex_);
    files_.push_back({index, std::move(prepared)});
    wakeFlusher();
    wakes_.send(lock);
  }

  // True when so many files wait to be put in place that the next one
  // should wait for the first of them: their outputs are open files.
  bool full() {
    const std::lock_guard lock(mutex_);
    return files_.size() - placedUntil_ >= kMostWaiting;
  }

  bool empty() {
    const std::lock_guard lock(mutex_);
    return files_.empty();
  }

  // Takes the files at the front whose names are durable, with their
  // reports. With wait it first waits until there is one, unless no file
  // waits.
  std::vector<std::pair<std::size_t, FileReport>> advance(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) {
      wakes_.sendBeforeWait(lock);
      callerWaiting_ = true;
      ready_.wait(lock, [&] { return callerCanAct(); });
      callerWaiting_ = false;
    }
    std::vector<std::pair<std::size_t, FileReport>> ready;
    while (reportable()) {
      Waiting& front = files_.front();
      ready.emplace_back(front.index, front.prepared.report(front.folderFlush ? front.folderFlush->failure : nullptr));
      files_.pop_front();
      --flushedUntil_;
      --placedUntil_;
    }
    wakes_.send(lock);
    return ready;
  }

 private:
  struct Waiting {
    std::size_t index;
    PreparedReport prepared;
    bool flushed = false;
    bool placed = false;
    std::shared_ptr<FolderFlush> folderFlush{};  // none when no output was placed
  };

  bool placeable() const { return placedUntil_ < files_.size() && files_[placedUntil_].flushed; }
  bool reportable() const {
    return !files_.empty() && files_.front().placed &&
           (!files_.front().folderFlush || files_.front().folderFlush->done);
  }
  bool callerCanAct() const { return files_.empty() || reportable(); }
  bool flushable() const { return folders_.anyWaiting() || flushedUntil_ < files_.size(); }

  // Puts the flushed files that follow those in place in place, in order,
  // then joins their folders' flushes at once, so that a folder taking
  // several of them is flushed once; the thread goes on to flush them. One
  // thread places at a time: one that finds another placing leaves its file
  // to it. With the lock held, released meanwhile.
  void placeFlushed(std::unique_lock<std::mutex>& lock) {
    if (placing_) return;
    placing_ = true;
    while (placeable()) {
      std::vector<Waiting*> group;
      while (placeable()) group.push_back(&files_[placedUntil_++]);
      wakes_.send(lock);
      std::vector<std::optional<fs::path>> placed;
      for (Waiting* file : group) {
        placed.push_back(file->prepared.place());
        if (placed.back()) outputs_.add(*placed.back());
      }
      lock.lock();
      for (std::size_t i = 0; i < group.size(); ++i) {
        if (placed[i]) group[i]->folderFlush = folders_.join(placed[i]->parent_path());
        group[i]->placed = true;
      }
      wakeCaller();
    }
    placing_ = false;
  }

  // With the lock held.
  void wakeFlusher() {
    wakes_.wake(flushers_, (files_.size() - flushedUntil_) + folders_.waiting());
  }
  void wakeCaller() {
    if (callerWaiting_ && callerCanAct()) wakes_.add(ready_);
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wakes_.waitUntil(lock, flushers_, [&] { return stopping_ || flushable(); });
      // Stopping drops what still waits: unpublished, it leaves nothing.
      if (stopping_) {
        // What it decided to wake still goes out: the caller may wait for it.
        wakes_.send(lock);
        return;
      }
      // A folder first: lines wait for it.
      if (runWaitingFolder(folders_, wakes_, lock, [&] { wakeFlusher(); }, [&] { wakeCaller(); })) continue;
      // Deque elements stay where they are while others are added or the
      // front is taken, and the front is taken only once flushed.
      Waiting& file = files_[flushedUntil_++];
      wakeFlusher();
      wakes_.send(lock);
      file.prepared.flush();
      lock.lock();
      file.flushed = true;
      placeFlushed(lock);
    }
  }

  BatchOutputs& outputs_;
  std::mutex mutex_;
  Wakes::Sleepers flushers_;      // the threads wait here
  std::condition_variable ready_;  // the caller waits here
  bool callerWaiting_ = false;
  bool placing_ = false;  // a thread is placing files, the lock released
  Wakes wakes_;
  std::deque<Waiting> files_;
  std::size_t flushedUntil_ = 0;  // files_ below this are flushed or being flushed
  std::size_t placedUntil_ = 0;   // files_ below this are placed or being placed
  FolderFlushes folders_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The progress of a file converted on the caller's thread, done bytes of
// the batch before it: the cancel request ends it between pieces.
ProgressCallback inOrderProgress(const BatchCallbacks& callbacks, std::size_t index, std::uint64_t done,
                                 std::uint64_t size, std::uint64_t total, const std::string& name) {
  if (callbacks.progress) callbacks.progress({done, total, name, index, 0.0});
  return [&callbacks, index, done, size, total, name](double fraction) {
    if (callbacks.cancelRequested && callbacks.cancelRequested()) throw ConversionCancelled{};
    if (callbacks.progress) {
      callbacks.progress({done + bytesOf(fraction, size), total, name, index, std::clamp(fraction, 0.0, 1.0)});
    }
  };
}

// One file needs no flushing threads: it is flushed, put in place and its
// folder flushed on the caller's thread, in the same order.
BatchEnd runOne(const BatchFile& file, std::uint64_t size, const BatchCallbacks& callbacks, BatchOutputs& outputs) {
  if (callbacks.cancelRequested && callbacks.cancelRequested()) return BatchEnd::cancelled;
  const std::string name = pathText(file.source.filename());
  std::optional<PreparedReport> prepared;
  try {
    prepared = convertAndPrepareReport(file.source, file.choices, file.options,
                                       inOrderProgress(callbacks, 0, 0, size, size, name));
  } catch (const ConversionCancelled&) {
    return BatchEnd::cancelled;
  }
  std::exception_ptr folderFailure;
  if (const auto placed = prepared->place()) {
    outputs.add(*placed);
    FolderFlushes folders;
    const auto folder = folders.join(placed->parent_path());
    folders.take()->run();
    folderFailure = folder->failure;
  }
  const FileReport report = prepared->report(folderFailure);
  return !callbacks.report || callbacks.report(0, report) ? BatchEnd::finished : BatchEnd::stopped;
}

BatchEnd runInOrder(const std::vector<BatchFile>& files, const std::vector<std::uint64_t>& sizes,
                    std::uint64_t total, const BatchCallbacks& callbacks, BatchOutputs& outputs) {
  std::uint64_t done = 0;
  if (callbacks.convert) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (callbacks.cancelRequested && callbacks.cancelRequested()) return BatchEnd::cancelled;
      const std::string name = pathText(files[i].source.filename());
      FileReport report;
      try {
        report = callbacks.convert(files[i].source, files[i].choices, files[i].options,
                                   inOrderProgress(callbacks, i, done, sizes[i], total, name));
      } catch (const ConversionCancelled&) {
        return BatchEnd::cancelled;
      }
      done += sizes[i];
      if (callbacks.report && !callbacks.report(i, report)) return BatchEnd::stopped;
    }
    return BatchEnd::finished;
  }

  if (files.size() == 1) return runOne(files.front(), sizes.front(), callbacks, outputs);

  Flushers flushers(outputs);
  // Families of the files converted and not yet reported: a file of one of
  // them waits until they are in place, so that it sees their names taken.
  std::unordered_map<std::string, std::size_t> waitingFamilies;
  std::vector<std::vector<std::string>> keys(files.size());
  // Puts the flushed files in place in order and hands over the reports of
  // those whose names are durable (with everything, all files, waiting for
  // their flushes); false when a report was not taken.
  const auto publish = [&](bool everything) {
    for (;;) {
      const bool wait = everything || flushers.full();
      for (auto& [index, report] : flushers.advance(wait)) {
        for (const auto& key : keys[index]) {
          if (--waitingFamilies[key] == 0) waitingFamilies.erase(key);
        }
        if (callbacks.report && !callbacks.report(index, report)) return false;
      }
      if (!wait || (everything ? flushers.empty() : !flushers.full())) return true;
    }
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (callbacks.cancelRequested && callbacks.cancelRequested()) {
      // What finished before the cancel is put in place and keeps its line.
      publish(true);
      return BatchEnd::cancelled;
    }
    if (!publish(false)) return BatchEnd::stopped;
    keys[i] = familyKeys(files[i]);
    const bool meetsWaiting = std::any_of(keys[i].begin(), keys[i].end(),
                                          [&](const std::string& key) { return waitingFamilies.count(key) > 0; });
    if (meetsWaiting && !publish(true)) return BatchEnd::stopped;
    const std::string name = pathText(files[i].source.filename());
    std::optional<PreparedReport> prepared;
    try {
      prepared = convertAndPrepareReport(files[i].source, files[i].choices, files[i].options,
                                         inOrderProgress(callbacks, i, done, sizes[i], total, name));
    } catch (const ConversionCancelled&) {
      publish(true);
      return BatchEnd::cancelled;
    }
    done += sizes[i];
    for (const auto& key : keys[i]) ++waitingFamilies[key];
    flushers.add(i, std::move(*prepared));
  }
  return publish(true) ? BatchEnd::finished : BatchEnd::stopped;
}

class ParallelRun {
 public:
  ParallelRun(const std::vector<BatchFile>& files, const std::vector<std::uint64_t>& sizes, std::uint64_t total,
              const BatchCallbacks& callbacks, BatchOutputs& outputs)
      : files_(files), sizes_(sizes), total_(total), callbacks_(callbacks), outputs_(outputs), slots_(files.size()) {
    // Each file waits for the last earlier file of each of its families.
    std::unordered_map<std::string, std::size_t> lastOfFamily;
    for (std::size_t i = 0; i < files.size(); ++i) {
      for (const auto& key : familyKeys(files[i])) {
        const auto [it, inserted] = lastOfFamily.try_emplace(key, i);
        if (!inserted) {
          slots_[i].after.push_back(it->second);
          it->second = i;
        }
      }
    }
  }

  BatchEnd run(int jobs) {
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(jobs), files_.size());
    {
      Helpers helpers(*this);
      for (std::size_t i = 0; i < count; ++i) helpers.threads.emplace_back([this] { work(); });
      if (!callbacks_.convert) {
        for (std::size_t i = 0; i < kFlushThreads; ++i) helpers.threads.emplace_back([this] { flushWork(); });
      }
      handOver();
    }
    if (end_ == BatchEnd::cancelled) {
      // What finished before the cancel is put in place and still gets its
      // line; the other threads have ended.
      for (; next_ < slots_.size(); ++next_) {
        Slot& slot = slots_[next_];
        if (slot.state == State::placed) {
          if (slot.folderFlush && !slot.folderFlush->done) slot.folderFlush->run();
          report(slot);
        } else if (slot.prepared) {
          slot.report = slot.prepared->publish();
          slot.prepared.reset();
          slot.state = State::done;
        }
        if (slot.state == State::done && callbacks_.report) callbacks_.report(next_, slot.report);
      }
    }
    return end_;
  }

 private:
  // A file converted by the engine is prepared, then flushed on a thread of
  // its own, then put in place in list order, then its folder is flushed on
  // a thread of its own; only then is it done. One converted by
  // callbacks.convert is done when it returns.
  enum class State { waiting, running, prepared, flushing, flushed, placed, done, cancelled };

  // Stopped and joined however the caller's side is left.
  struct Helpers {
    explicit Helpers(ParallelRun& owner) : run(owner) {}
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers() {
      run.stop();
      for (auto& thread : threads) thread.join();
    }
    ParallelRun& run;
    std::vector<std::thread> threads;
  };

  struct Slot {
    State state = State::waiting;
    std::vector<std::size_t> after;  // earlier files this one waits for
    std::atomic<std::uint64_t> doneBytes{0};
    FileReport report;
    std::optional<PreparedReport> prepared;      // from prepared until reported
    std::shared_ptr<FolderFlush> folderFlush{};  // once placed, when an output was
  };

  bool finished(std::size_t i) const { return slots_[i].state == State::done || slots_[i].state == State::cancelled; }

  // In place or needing no place: the names a later file of its family must
  // see taken are taken.
  bool named(std::size_t i) const { return finished(i) || slots_[i].state == State::placed; }

  // The first waiting file whose earlier family members are all in place.
  // Called with the lock held.
  std::optional<std::size_t> nextRunnable() {
    while (firstWaiting_ < slots_.size() && slots_[firstWaiting_].state != State::waiting) ++firstWaiting_;
    // Files finished but not yet in place are open files: so many, and no
    // further file starts.
    const std::size_t end = std::min(slots_.size(), placedUntil_ + kMostWaiting);
    for (std::size_t i = firstWaiting_; i < end; ++i) {
      const Slot& slot = slots_[i];
      if (slot.state != State::waiting) continue;
      if (std::all_of(slot.after.begin(), slot.after.end(), [&](std::size_t j) { return named(j); })) return i;
    }
    return std::nullopt;
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      std::optional<std::size_t> index;
      wakes_.waitUntil(lock, workers_, [&] {
        return stopping_ || (index = nextRunnable()) || firstWaiting_ == slots_.size();
      });
      if (stopping_ || !index) {
        // What it decided to wake still goes out: the caller may wait for it.
        wakes_.send(lock);
        return;
      }
      Slot& slot = slots_[*index];
      slot.state = State::running;
      wakeWorker();
      wakes_.send(lock);
      FileReport report;
      std::optional<PreparedReport> prepared;
      bool cancelled = false;
      const ProgressCallback progress = [&](double fraction) {
        if (cancel_.load()) throw ConversionCancelled{};
        slot.doneBytes.store(bytesOf(fraction, sizes_[*index]));
      };
      try {
        // Held while converting: a conversion that spreads a file over
        // threads of its own takes only the cores the other files leave.
        const CoreShare core(1);
        if (callbacks_.convert) {
          report = callbacks_.convert(files_[*index].source, files_[*index].choices, files_[*index].options, progress);
        } else {
          prepared =
              convertAndPrepareReport(files_[*index].source, files_[*index].choices, files_[*index].options, progress);
        }
      } catch (const ConversionCancelled&) {
        cancelled = true;
      }
      lock.lock();
      slot.report = std::move(report);
      slot.prepared = std::move(prepared);
      slot.state = cancelled ? State::cancelled : slot.prepared ? State::prepared : State::done;
      finishedBytes_ += sizes_[*index];
      if (slot.state == State::prepared) {
        ++preparedCount_;
        wakeFlusher();
      } else {
        // Finished without an output to place: later files of its families may start.
        wakeWorker();
        placeFlushed(lock, false);
      }
      wakeCaller();
    }
  }

  // Each side waits on a condition of its own; a change wakes one thread of
  // the side that can act on it, and only while one waits there. A woken
  // thread that leaves work behind wakes the next. Converting threads left
  // without files wait for the stop. With the lock held.
  void wakeWorker() {
    // One at a time: the one woken wakes the next when it leaves more behind.
    if (workers_.idle > workers_.woken) wakes_.wake(workers_, nextRunnable() ? 1 : 0);
  }
  bool flushable() const { return preparedCount_ > 0 || folders_.anyWaiting(); }
  void wakeFlusher() {
    wakes_.wake(flushers_, preparedCount_ + folders_.waiting());
  }
  // The caller is woken to stop, and for the last reports; the others it
  // finds as it looks every kPollInterval.
  bool callerCanAct() const {
    return stopping_ || (next_ < slots_.size() && handable(next_) && handable(slots_.size() - 1));
  }
  void wakeCaller() {
    if (callerWaiting_ && callerCanAct()) wakes_.add(handReady_);
  }

  // Flushes the folders handed over, then prepared files, the earliest
  // first, until stopped; a flush under way when the stop comes is done to
  // its end.
  void flushWork() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wakes_.waitUntil(lock, flushers_, [&] { return stopping_ || flushable(); });
      if (stopping_) {
        // What it decided to wake still goes out: the caller may wait for it.
        wakes_.send(lock);
        return;
      }
      // A folder first: lines wait for it.
      if (runWaitingFolder(folders_, wakes_, lock, [&] { wakeFlusher(); }, [&] { wakeCaller(); })) continue;
      // Files start only within kMostWaiting of the first not in place, so
      // every prepared file lies there.
      Slot* slot = nullptr;
      for (std::size_t i = placedUntil_; i < slots_.size() && !slot; ++i) {
        if (slots_[i].state == State::prepared) slot = &slots_[i];
      }
      slot->state = State::flushing;
      --preparedCount_;
      wakeFlusher();
      wakes_.send(lock);
      slot->prepared->flush();
      lock.lock();
      slot->state = State::flushed;
      placeFlushed(lock, true);
      wakeCaller();
    }
  }

  // The report of a placed file whose folder is flushed; with the lock held
  // or no other thread left.
  static void report(Slot& slot) {
    slot.report = slot.prepared->report(slot.folderFlush ? slot.folderFlush->failure : nullptr);
    slot.prepared.reset();
    slot.state = State::done;
  }

  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cancel_.store(true);
    workers_.condition.notify_all();
    flushers_.condition.notify_all();
    handReady_.notify_all();
  }

  bool anyRunning() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.state == State::running; });
  }

  BatchProgress progress() const {
    BatchProgress now{finishedBytes_, total_, {}};
    for (std::size_t i = next_; i < slots_.size(); ++i) {
      if (slots_[i].state != State::running) continue;
      const std::uint64_t written = slots_[i].doneBytes.load();
      now.doneBytes += written;
      if (!now.name.empty()) continue;
      now.name = pathText(files_[i].source.filename());
      now.file = i;
      now.fileFraction = sizes_[i] == 0 ? 0.0 : static_cast<double>(written) / static_cast<double>(sizes_[i]);
    }
    return now;
  }

  // The next file to put in place is flushed (or needs no place).
  bool placeable() const {
    return placedUntil_ < slots_.size() &&
           (slots_[placedUntil_].state == State::flushed || slots_[placedUntil_].state == State::done);
  }

  bool handable(std::size_t i) const {
    const Slot& slot = slots_[i];
    return finished(i) || (slot.state == State::placed && (!slot.folderFlush || slot.folderFlush->done));
  }

  // Puts the flushed files that follow those in place in place, in list
  // order, then hands their folders over at once, so that a folder taking
  // several of them is flushed once. Whichever thread makes the next file
  // placeable places it, one thread at a time: one that finds another placing
  // leaves its file to it. A flushing thread goes on to flush the folders
  // itself. With the lock held, released meanwhile.
  void placeFlushed(std::unique_lock<std::mutex>& lock, bool flushesFolders) {
    if (placing_) return;
    placing_ = true;
    while (placeable()) {
      std::vector<std::size_t> group;
      for (; placeable(); ++placedUntil_) {
        if (slots_[placedUntil_].state == State::flushed) group.push_back(placedUntil_);
      }
      // The window moved on, and the next files of these families may start.
      wakeWorker();
      if (group.empty()) break;
      wakes_.send(lock);
      // Only the placing thread touches a flushed slot.
      std::vector<std::optional<fs::path>> placed;
      for (const std::size_t i : group) {
        placed.push_back(slots_[i].prepared->place());
        if (placed.back()) outputs_.add(*placed.back());
      }
      lock.lock();
      for (std::size_t k = 0; k < group.size(); ++k) {
        if (placed[k]) slots_[group[k]].folderFlush = folders_.join(placed[k]->parent_path());
        slots_[group[k]].state = State::placed;
      }
      wakeWorker();
      if (!flushesFolders) wakeFlusher();
    }
    placing_ = false;
  }

  // The caller's side: reports in list order, the cancel request, progress.
  void handOver() {
    std::unique_lock lock(mutex_);
    auto lastProgress = std::chrono::steady_clock::time_point{};
    while (next_ < slots_.size()) {
      wakes_.sendBeforeWait(lock);
      callerWaiting_ = true;
      handReady_.wait_for(lock, kPollInterval, [&] { return handable(next_); });
      callerWaiting_ = false;
      placeFlushed(lock, false);
      while (next_ < slots_.size() && handable(next_) && end_ == BatchEnd::finished) {
        // A placed or done file is the caller's alone but for its state:
        // its report is made and handed over without the lock.
        Slot& slot = slots_[next_];
        const bool placed = slot.state == State::placed;
        const bool reported = placed || slot.state == State::done;
        const std::exception_ptr folderFailure = placed && slot.folderFlush ? slot.folderFlush->failure : nullptr;
        wakes_.send(lock);
        if (placed) {
          slot.report = slot.prepared->report(folderFailure);
          slot.prepared.reset();
        }
        const bool goOn = !reported || !callbacks_.report || callbacks_.report(next_, slot.report);
        lock.lock();
        if (placed) slot.state = State::done;
        if (!goOn) end_ = BatchEnd::stopped;
        ++next_;
      }
      if (end_ == BatchEnd::finished && callbacks_.cancelRequested) {
        wakes_.send(lock);
        const bool cancelled = callbacks_.cancelRequested();
        lock.lock();
        if (cancelled) end_ = BatchEnd::cancelled;
      }
      if (end_ != BatchEnd::finished) {
        wakes_.send(lock);
        stop();
        lock.lock();
        // Wait for the running files to notice; their outcome is kept.
        callerWaiting_ = true;
        while (anyRunning()) handReady_.wait(lock);
        callerWaiting_ = false;
        return;
      }
      if (callbacks_.progress && next_ < slots_.size() &&
          std::chrono::steady_clock::now() - lastProgress >= kProgressInterval) {
        lastProgress = std::chrono::steady_clock::now();
        const BatchProgress now = progress();
        wakes_.send(lock);
        callbacks_.progress(now);
        lock.lock();
      }
    }
  }

  const std::vector<BatchFile>& files_;
  const std::vector<std::uint64_t>& sizes_;
  const std::uint64_t total_;
  const BatchCallbacks& callbacks_;
  BatchOutputs& outputs_;

  std::mutex mutex_;
  Wakes::Sleepers workers_;             // the converting threads wait here
  Wakes::Sleepers flushers_;            // the flushing threads
  std::condition_variable handReady_;   // the caller
  std::size_t preparedCount_ = 0;
  bool callerWaiting_ = false;
  bool placing_ = false;  // a thread is placing files, the lock released
  Wakes wakes_;
  std::vector<Slot> slots_;
  FolderFlushes folders_;
  std::size_t firstWaiting_ = 0;
  std::size_t placedUntil_ = 0;  // slots below are placed, placed being or need no place
  std::size_t next_ = 0;         // the next report to hand over
  std::uint64_t finishedBytes_ = 0;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  BatchEnd end_ = BatchEnd::finished;
};

}  // namespace

int defaultJobCount() {
  const unsigned cores = platform::usableCores();
  return std::clamp(static_cast<int>(cores), 1, kMostDefaultJobs);
}

BatchEnd runBatch(const std::vector<BatchFile>& files, int jobs, const BatchCallbacks& callbacks) {
  std::vector<std::uint64_t> sizes;
  std::uint64_t total = 0;
  for (const auto& file : files) {
    sizes.push_back(sizeOf(file.source));
    total += sizes.back();
  }
  // Until the batch ends its outputs count as taken for its later files.
  BatchOutputs outputs;
  BatchEnd end = BatchEnd::finished;
  if (jobs <= 1 || files.size() <= 1) {
    end = runInOrder(files, sizes, total, callbacks, outputs);
  } else {
    ParallelRun run(files, sizes, total, callbacks, outputs);
    end = run.run(jobs);
  }
  // A cancel that came while the last outputs were flushed and put in place
  // found no file left to stop, yet the batch was asked to stop: it ends
  // cancelled, its lines handed over for the outputs in place.
  if (end == BatchEnd::finished && callbacks.cancelRequested && callbacks.cancelRequested()) {
    return BatchEnd::cancelled;
  }
  return end;
}

}  // namespace korvalt
