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
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.size() >= 64) return;
    queue_.push_back(message);
    if (!started_) {
      std::thread([this] { Run(); }).detach();
      started_ = true;
    }
    cv_.notify_all();
  }

  // Waits at most `limit` until every request has been sent.
  void Drain(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return !queue_.empty(); });
      const std::string message = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      SendLogindPowerOff(message, kBusTimeoutMs);
      lock.lock();
      busy_ = false;
      cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  bool started_ = false;
  bool busy_ = false;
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
