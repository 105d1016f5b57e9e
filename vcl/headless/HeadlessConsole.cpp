// The seam of a run without a window on Linux, with no desktop library: no display, no Qt.
// [X] shutdown request: systemd-logind over the system D-Bus (sd-bus), sent from a thread of
//     its own so that a slow bus never holds up the monitor
// [X] MessageBeep: the terminal's bell, where standard error is a terminal
// [X] clock, processors, paths (SystemOutside)
// [ ] dialogs, error boxes: written to standard error (SystemOutside)
// [ ] screen, notification area, web addresses: none (SystemOutside)
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "vcl/Console.h"
#include "vcl/common/SystemOutside.h"
#include "vcl/headless/LogindPowerOff.h"

namespace vcl {
namespace {

constexpr int kBusTimeoutMs = 2000;

// The requests waiting to be sent, in order, and the one thread that sends them. Started by
// the first request and never joined; never destroyed, so that a thread still waiting on the
// bus at exit finds it whole. Any thread.
class ShutdownSender {
 public:
  // A request is dropped when 64 already wait: repeated requests are the same request.
  void Post(const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.size() >= 64) return;
    m_queue.push_back(message);
    if (!m_started) {
      std::thread([this] { Run(); }).detach();
      m_started = true;
    }
    m_cv.notify_all();
  }

  // Waits at most `limit` until every request has been sent.
  void Drain(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, limit, [this] { return m_queue.empty() && !m_busy; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_cv.wait(lock, [this] { return !m_queue.empty(); });
      const std::string message = std::move(m_queue.front());
      m_queue.pop_front();
      m_busy = true;
      lock.unlock();
      SendLogindPowerOff(message, kBusTimeoutMs);
      lock.lock();
      m_busy = false;
      m_cv.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::string> m_queue;
  bool m_started = false;
  bool m_busy = false;
};

ShutdownSender& Sender() {
  static ShutdownSender* sender = new ShutdownSender;
  return *sender;
}

class HeadlessOutside : public SystemOutside {
 public:
  void MessageBeep(unsigned) override {
    if (isatty(STDERR_FILENO) == 1) {
      std::fputc('\a', stderr);
      std::fflush(stderr);
    }
  }
  // Returns at once: the request goes out from the sender's thread.
  void RequestShutdown(const std::string& message) override { Sender().Post(message); }
};

}  // namespace

void InitializeConsole() {
  // Dates in the log in the user's format; numbers stay plain.
  std::setlocale(LC_TIME, "");
  if (OutsideInstalled()) return;
  static HeadlessOutside console;
  SetOutside(&console);
}

void FinishConsole() {
  // A shutdown request still under way gets a moment to go out.
  Sender().Drain(std::chrono::milliseconds(3000));
}

}  // namespace vcl
