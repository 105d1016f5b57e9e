#pragma once
// One background thread that runs posted tasks in order, so that no slow service (a bus that
// does not answer, a sound server that stalls) holds up the thread that asked. The backends'
// sound and power-off requests go out through one each; what a task does is the backend's.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vcl {

// The thread is started by the first Post and never joined: make the object with `new` and
// never destroy it, so that a thread still parked on it (or still waiting on a bus) at process
// exit finds it whole. Any thread may call any member.
class ServiceThread {
 public:
  explicit ServiceThread(std::size_t maxPending) : m_maxPending(maxPending) {}
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  // Queues the task behind the others. False, and the task dropped, when maxPending tasks
  // are already waiting (the one running does not count).
  bool Post(std::function<void()> task);
  // Waits at most `limit` until every task posted so far has run. True when they have.
  bool WaitUntilIdle(std::chrono::milliseconds limit);
  // Drops the waiting tasks, then waits at most `limit` for the running one to end. True
  // when none is running.
  bool DropPendingAndWait(std::chrono::milliseconds limit);

 private:
  void Run();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_queue;
  const std::size_t m_maxPending;
  bool m_started = false;
  bool m_busy = false;
};

}  // namespace vcl
