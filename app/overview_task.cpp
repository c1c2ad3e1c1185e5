/*
 * Starts the fill on a thread as soon as the task is built, and turns whatever it throws into the
 * text that failure() returns.
 */
#include "app/overview_task.h"

#include "engine/conversion_error.h"

namespace korvalt {

OverviewTask::OverviewTask(std::shared_ptr<ViewedSound> viewed, std::int64_t columns)
    : m_viewed(std::move(viewed)), m_overview(std::make_shared<SoundOverview>(m_viewed->sound, columns)) {
  m_thread = std::thread([this] {
    try {
      fillOverview(
          *m_viewed->mapped, m_viewed->sound, *m_overview, [this] { return m_cancelled.load(); }, overviewThreads());
    } catch (...) {
      m_failure = errorMessage(std::current_exception());
    }
    // Stored last, so whoever sees done() true can read m_failure.
    m_done.store(true, std::memory_order_release);
  });
}

OverviewTask::~OverviewTask() {
  m_cancelled = true;
  m_thread.join();
}

}  // namespace korvalt
