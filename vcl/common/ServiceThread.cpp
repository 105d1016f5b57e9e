/*
 * Post appends tasks to a queue, and one detached thread takes them from the front and runs each
 * with the mutex released, so posting never waits for a task. The same condition variable signals
 * both new work and finished work, hence notify_all.
 */
#include "vcl/common/ServiceThread.h"

#include <thread>

namespace vcl {

bool ServiceThread::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_queue.size() >= m_maxPending) return false;
  m_queue.push_back(std::move(task));
  if (!m_started) {
    std::thread([this] { Run(); }).detach();
    m_started = true;
  }
  m_changed.notify_all();
  return true;
}

bool ServiceThread::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, limit, [this] { return m_queue.empty() && !m_busy; });
}

bool ServiceThread::DropPendingAndWait(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_queue.clear();
  return m_changed.wait_for(lock, limit, [this] { return !m_busy; });
}

void ServiceThread::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return !m_queue.empty(); });
    std::function<void()> task = std::move(m_queue.front());
    m_queue.pop_front();
    // Set under the lock that removed the task; otherwise WaitUntilIdle could see an empty queue
    // before the task has run.
    m_busy = true;
    lock.unlock();
    task();
    lock.lock();
    m_busy = false;
    m_changed.notify_all();
  }
}

}  // namespace vcl
