#include "batch_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "ascii_case.h"
#include "path_text.h"

namespace korvalt {

namespace fs = std::filesystem;

namespace {

constexpr int kMostDefaultJobs = 8;
// Finished outputs waiting to be published at most: each is an open file.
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
  const auto size = fs::file_size(path, ec);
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
  }
  std::vector<std::string> keys;
  for (const auto& folder : folders) keys.push_back(folderKey(folder) + '\0' + family);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Flushes prepared files to the disk on a few threads of their own while
// the caller's thread converts the next ones; the caller then publishes them
// in list order, each after its own flush. The flushes of files finished
// close together are done by the disk together instead of one after the
// other.
class Flushers {
 public:
  Flushers() {
    for (std::size_t i = 0; i < kOneJobFlushThreads; ++i) threads_.emplace_back([this] { run(); });
  }
  ~Flushers() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (auto& thread : threads_) thread.join();
  }
  Flushers(const Flushers&) = delete;
  Flushers& operator=(const Flushers&) = delete;

  void add(std::size_t index, PreparedReport prepared) {
    {
      const std::lock_guard lock(mutex_);
      files_.push_back({index, std::move(prepared)});
    }
    changed_.notify_all();
  }

  // True when so many files wait to be published that the next one should
  // wait for the first of them: their outputs are open files.
  bool full() {
    const std::lock_guard lock(mutex_);
    return files_.size() >= kMostWaiting;
  }

  // The first file not yet published once it is flushed, or nothing when
  // none waits or (without wait) it is not flushed yet.
  std::optional<std::pair<std::size_t, PreparedReport>> takeFlushed(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) changed_.wait(lock, [&] { return files_.empty() || files_.front().flushed; });
    if (files_.empty() || !files_.front().flushed) return std::nullopt;
    std::pair<std::size_t, PreparedReport> taken{files_.front().index, std::move(files_.front().prepared)};
    files_.pop_front();
    --flushedUntil_;
    changed_.notify_all();
    return taken;
  }

 private:
  struct Waiting {
    std::size_t index;
    PreparedReport prepared;
    bool flushed = false;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || flushedUntil_ < files_.size(); });
      // Stopping drops what still waits: unpublished, it leaves nothing.
      if (stopping_) return;
      // Deque elements stay where they are while others are added or the
      // front is taken, and the front is taken only once flushed.
      Waiting& file = files_[flushedUntil_++];
      lock.unlock();
      file.prepared.flush();
      lock.lock();
      file.flushed = true;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Waiting> files_;
  std::size_t flushedUntil_ = 0;  // files_ below this are flushed or being flushed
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

BatchEnd runInOrder(const std::vector<BatchFile>& files, const std::vector<std::uint64_t>& sizes,
                    std::uint64_t total, const BatchCallbacks& callbacks) {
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

  Flushers flushers;
  // Families of the files converted and not yet published: a file of one of
  // them waits until they are in place, so that it sees their names taken.
  std::unordered_map<std::string, std::size_t> waitingFamilies;
  std::vector<std::vector<std::string>> keys(files.size());
  // Publishes the flushed files in order and hands over their reports (with
  // everything, all files, waiting for their flushes); false when a report
  // was not taken.
  const auto publish = [&](bool everything) {
    while (auto flushed = flushers.takeFlushed(everything || flushers.full())) {
      auto& [index, prepared] = *flushed;
      const FileReport report = prepared.publish();
      for (const auto& key : keys[index]) {
        if (--waitingFamilies[key] == 0) waitingFamilies.erase(key);
      }
      if (callbacks.report && !callbacks.report(index, report)) return false;
    }
    return true;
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
              const BatchCallbacks& callbacks)
      : files_(files), sizes_(sizes), total_(total), callbacks_(callbacks), slots_(files.size()) {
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
      // What finished before the cancel is put in place and still gets its line.
      for (; next_ < slots_.size(); ++next_) {
        Slot& slot = slots_[next_];
        if (slot.prepared) {
          publish(slot);
          slot.state = State::done;  // the other threads have ended
        }
        if (slot.state == State::done && callbacks_.report) callbacks_.report(next_, slot.report);
      }
    }
    return end_;
  }

 private:
  // A file converted by the engine is prepared, then flushed on a thread of
  // its own, then published by the caller in list order; only then is it
  // done. One converted by callbacks.convert is done when it returns.
  enum class State { waiting, running, prepared, flushing, flushed, done, cancelled };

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
    std::optional<PreparedReport> prepared;  // from prepared until published
  };

  bool finished(std::size_t i) const { return slots_[i].state == State::done || slots_[i].state == State::cancelled; }

  // The first waiting file whose earlier family members have all finished.
  // Called with the lock held.
  std::optional<std::size_t> nextRunnable() {
    while (firstWaiting_ < slots_.size() && slots_[firstWaiting_].state != State::waiting) ++firstWaiting_;
    // Files finished but not yet handed over are open files: so many, and no
    // further file starts.
    const std::size_t end = std::min(slots_.size(), next_ + kMostWaiting);
    for (std::size_t i = firstWaiting_; i < end; ++i) {
      const Slot& slot = slots_[i];
      if (slot.state != State::waiting) continue;
      if (std::all_of(slot.after.begin(), slot.after.end(), [&](std::size_t j) { return finished(j); })) return i;
    }
    return std::nullopt;
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      std::optional<std::size_t> index;
      workChanged_.wait(lock, [&] {
        if (stopping_) return true;
        index = nextRunnable();
        return index.has_value() || firstWaiting_ == slots_.size();
      });
      if (stopping_ || !index) return;
      Slot& slot = slots_[*index];
      slot.state = State::running;
      lock.unlock();
      FileReport report;
      std::optional<PreparedReport> prepared;
      bool cancelled = false;
      const ProgressCallback progress = [&](double fraction) {
        if (cancel_.load()) throw ConversionCancelled{};
        slot.doneBytes.store(bytesOf(fraction, sizes_[*index]));
      };
      try {
        if (callbacks_.convert) {
          report = callbacks_.convert(files_[*index].source, files_[*index].choices, files_[*index].options,
                                      progress);
        } else {
          prepared = convertAndPrepareReport(files_[*index].source, files_[*index].choices, files_[*index].options,
                                             progress);
        }
      } catch (const ConversionCancelled&) {
        cancelled = true;
      }
      lock.lock();
      slot.report = std::move(report);
      slot.prepared = std::move(prepared);
      slot.state = cancelled ? State::cancelled : slot.prepared ? State::prepared : State::done;
      finishedBytes_ += sizes_[*index];
      workChanged_.notify_all();
      fileFinished_.notify_one();
    }
  }

  // Flushes prepared files, the earliest first, until stopped; a file whose
  // flush is under way when the stop comes is flushed to its end.
  void flushWork() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot* slot = nullptr;
      workChanged_.wait(lock, [&] {
        if (stopping_) return true;
        for (std::size_t i = next_; i < slots_.size() && i < next_ + kMostWaiting && !slot; ++i) {
          if (slots_[i].state == State::prepared) slot = &slots_[i];
        }
        return slot != nullptr;
      });
      if (stopping_) return;
      slot->state = State::flushing;
      lock.unlock();
      slot->prepared->flush();
      lock.lock();
      slot->state = State::flushed;
      fileFinished_.notify_one();
    }
  }

  // Puts a prepared or flushed file in place, flushing it unless that was
  // done, and takes its report. On the caller's thread, while no other
  // thread touches the slot; the caller then marks it done.
  static void publish(Slot& slot) {
    slot.report = slot.prepared->publish();
    slot.prepared.reset();
  }

  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cancel_.store(true);
    workChanged_.notify_all();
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

  bool handable(std::size_t i) const { return finished(i) || slots_[i].state == State::flushed; }

  // The caller's side: publishing and reports in list order, the cancel
  // request, progress.
  void handOver() {
    std::unique_lock lock(mutex_);
    auto lastProgress = std::chrono::steady_clock::time_point{};
    while (next_ < slots_.size()) {
      fileFinished_.wait_for(lock, kPollInterval, [&] { return handable(next_); });
      while (next_ < slots_.size() && handable(next_) && end_ == BatchEnd::finished) {
        if (slots_[next_].state == State::flushed) {
          lock.unlock();
          publish(slots_[next_]);
          lock.lock();
          slots_[next_].state = State::done;
          // Its family's next file may start now.
          workChanged_.notify_all();
        }
        if (slots_[next_].state == State::done && callbacks_.report) {
          lock.unlock();
          const bool goOn = callbacks_.report(next_, slots_[next_].report);
          lock.lock();
          if (!goOn) end_ = BatchEnd::stopped;
        }
        ++next_;
        workChanged_.notify_all();
      }
      if (end_ == BatchEnd::finished && callbacks_.cancelRequested) {
        lock.unlock();
        const bool cancelled = callbacks_.cancelRequested();
        lock.lock();
        if (cancelled) end_ = BatchEnd::cancelled;
      }
      if (end_ != BatchEnd::finished) {
        lock.unlock();
        stop();
        lock.lock();
        // Wait for the running files to notice; their outcome is kept.
        while (anyRunning()) fileFinished_.wait(lock);
        return;
      }
      if (callbacks_.progress && next_ < slots_.size() &&
          std::chrono::steady_clock::now() - lastProgress >= kProgressInterval) {
        lastProgress = std::chrono::steady_clock::now();
        const BatchProgress now = progress();
        lock.unlock();
        callbacks_.progress(now);
        lock.lock();
      }
    }
  }

  const std::vector<BatchFile>& files_;
  const std::vector<std::uint64_t>& sizes_;
  const std::uint64_t total_;
  const BatchCallbacks& callbacks_;

  std::mutex mutex_;
  std::condition_variable workChanged_;
  std::condition_variable fileFinished_;
  std::vector<Slot> slots_;
  std::size_t firstWaiting_ = 0;
  std::size_t next_ = 0;  // the next report to hand over
  std::uint64_t finishedBytes_ = 0;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  BatchEnd end_ = BatchEnd::finished;
};

}  // namespace

int defaultJobCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, kMostDefaultJobs);
}

BatchEnd runBatch(const std::vector<BatchFile>& files, int jobs, const BatchCallbacks& callbacks) {
  std::vector<std::uint64_t> sizes;
  std::uint64_t total = 0;
  for (const auto& file : files) {
    sizes.push_back(sizeOf(file.source));
    total += sizes.back();
  }
  if (jobs <= 1 || files.size() <= 1) return runInOrder(files, sizes, total, callbacks);
  ParallelRun run(files, sizes, total, callbacks);
  return run.run(jobs);
}

}  // namespace korvalt
