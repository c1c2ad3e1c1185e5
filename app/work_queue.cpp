/*
 * One worker thread loops in run(), taking items under the mutex and running them unlocked;
 * shutDown() ends that loop for good, while cancelAll() leaves it waiting for new items.
 */
#include "app/work_queue.h"

#include <QThread>

namespace korvalt {

WorkQueue::WorkQueue(const QString& label) : m_thread(QThread::create([this] { run(); })) {
  m_thread->setObjectName(label);
  m_thread->start();
}

WorkQueue::~WorkQueue() { shutDown(); }

void WorkQueue::async(std::function<void()> item) {
  {
    std::lock_guard lock(m_mutex);
    if (m_shuttingDown) return;
    m_items.push_back(std::move(item));
  }
  m_wake.notify_one();
}

void WorkQueue::shutDown() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_shuttingDown = true;
    dropped.swap(m_items);
  }
  m_wake.notify_one();
  m_thread->wait();
}

void WorkQueue::cancelAll() {
  // Declared before the lock, so the dropped items are destroyed after the mutex is released.
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(m_mutex);
  dropped.swap(m_items);
  m_cancelling = true;
  // Called from an item this would never return, since m_running stays true until that item ends.
  m_idle.wait(lock, [this] { return !m_running; });
  m_cancelling = false;
}

void WorkQueue::run() {
  for (;;) {
    std::function<void()> item;
    {
      std::unique_lock lock(m_mutex);
      // Reached only after the previous item is released, so cancelAll() returns with nothing of
      // it left.
      m_running = false;
      m_idle.notify_all();
      m_wake.wait(lock, [this] { return m_shuttingDown || !m_items.empty(); });
      if (m_shuttingDown) return;
      item = std::move(m_items.front());
      m_items.pop_front();
      m_running = true;
    }
    item();
    // Released here, not under the lock: an item may hold what its owner frees.
    item = nullptr;
  }
}

}  // namespace korvalt
