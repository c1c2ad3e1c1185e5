#pragma once
// A serial background queue: one thread of its own runs the items one after
// another, in the order they were put on it.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace korvalt {

class WorkQueue {
 public:
  // The label names the thread, as the system's tools show it.
  explicit WorkQueue(const QString& label);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues item behind everything queued before; ignored once shut down.
  void async(std::function<void()> item);

  // Drops the items that have not started and waits for the running one.
  // Items can ask isCancelling() to end early.
  void shutDown();

  // Drops the items that have not started and waits for the running one,
  // which sees isCancelling() meanwhile; the queue takes new items after.
  void cancelAll();
  bool isCancelling() const noexcept { return m_cancelling.load() || m_shuttingDown.load(); }

  const QThread* thread() const { return m_thread.get(); }

 private:
  void run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<std::function<void()>> m_items;
  bool m_running = false;
  std::atomic<bool> m_shuttingDown{false};
  std::atomic<bool> m_cancelling{false};
  std::unique_ptr<QThread> m_thread;
};

}  // namespace korvalt
