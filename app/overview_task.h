#pragma once
// Fills a sound's overview on threads of its own while the window draws the
// columns that are in; ending the task cancels the fill and waits for it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "batch/sound_overview.h"
#include "batch/viewed_sound.h"

namespace korvalt {

class OverviewTask {
 public:
  OverviewTask(std::shared_ptr<ViewedSound> viewed, std::int64_t columns);
  ~OverviewTask();
  OverviewTask(const OverviewTask&) = delete;
  OverviewTask& operator=(const OverviewTask&) = delete;

  std::shared_ptr<const SoundOverview> overview() const { return m_overview; }
  // Whether the fill has ended: complete, failed or cancelled.
  bool done() const { return m_done.load(std::memory_order_acquire); }
  // Why the fill failed, once done; empty when it did not.
  const std::string& failure() const { return m_failure; }

 private:
  std::shared_ptr<ViewedSound> m_viewed;
  std::shared_ptr<SoundOverview> m_overview;
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_done{false};
  std::string m_failure;
  std::thread m_thread;
};

}  // namespace korvalt
