// The null backend's application and event loop: the answers of a machine with nothing (no
// window system, no tray, no screen, no dialogs). It replaces the desktop backend, not the
// operating system: on Linux the build keeps the POSIX and Linux system stand-ins (threads,
// files, settings, console signals) and the seam of a run without a window (vcl/headless).
// The skeleton a new desktop backend starts from: every entry point of vcl/gui/Native.h and
// vcl/gui/TrayNative.h is here (NullApplication, NullTimer, NullWindow, NullText,
// NullTrayIcon), each with the safe answer its callers already handle.
// [X] event loop: posted tasks and timers run on the user-interface thread, nested loops too;
//     ProcessEvents waits as long as asked, RunEventLoop until QuitEventLoop (any thread)
// [ ] a desktop: InstallDesktopOutside throws vcl::Exception saying so, so the program's
//     start with a window ends with that message on standard error; its run without a window
//     does not use this backend and runs as usual
// [ ] the desktop's Outside: SystemOutside (vcl/common) stays in force, the non-graphical
//     answers: dialogs written to standard error and answered mrNone, beeps silent, the
//     shutdown request refused with its reason on standard error, web addresses not opened,
//     screen 0 x 0 and never read, no notification area, no priority service
// [ ] application activation: never reported (no desktop gives the focus)
// [ ] fonts, LC_TIME: the process's locale stays as it is
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/gui/Guarded.h"
#include "vcl/gui/Native.h"
#include "vcl/null/NullEventLoop.h"

namespace vcl::native {
namespace null {
namespace {

struct Posted {
  const void* owner;
  std::function<void()> task;
};

// The loop's state. Posted tasks and the quit request are guarded by `mutex` (any thread);
// the timers belong to the user-interface thread.
std::mutex mutex;
std::condition_variable wake;
std::deque<Posted> posted;
std::atomic<bool> quit{false};
std::vector<std::shared_ptr<LoopTimer>> timers;  // armed ones
int depth = 0;                                   // loops running now, nested included

// Runs the tasks that were waiting when it was called, then each timer that was due then,
// once, earliest first. A task or tick may post, arm, disarm or destroy anything.
void RunWaiting() {
  std::size_t waiting;
  {
    std::lock_guard<std::mutex> lock(mutex);
    waiting = posted.size();
  }
  for (; waiting > 0; --waiting) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (posted.empty()) break;
      task = std::move(posted.front().task);
      posted.pop_front();
    }
    Guarded(task);
    if (quit) return;
  }
  const Clock::time_point now = Clock::now();
  for (;;) {
    std::shared_ptr<LoopTimer> next;
    for (const auto& t : timers)
      if (!t->ticking && t->due <= now && (!next || t->due < next->due)) next = t;
    if (!next) return;
    // The next due time lies beyond `now`, so that each timer ticks at most once a turn; a
    // loop that fell behind does not tick a timer again and again to catch up.
    next->due += next->interval;
    if (next->due <= now) next->due = now + next->interval;
    next->ticking = true;
    Guarded(next->tick);
    next->ticking = false;
    if (quit) return;
  }
}

// Waits until something is posted, the earliest timer is due, `deadline` passes or the loop
// is asked to quit.
void WaitForWork(Clock::time_point deadline) {
  for (const auto& t : timers)
    if (!t->ticking && t->due < deadline) deadline = t->due;
  std::unique_lock<std::mutex> lock(mutex);
  auto ready = [] { return !posted.empty() || quit.load(); };
  if (deadline == Clock::time_point::max())
    wake.wait(lock, ready);
  else
    wake.wait_until(lock, deadline, ready);
}

// Counts a loop in; the outermost one starts with no quit request standing.
class LoopScope {
 public:
  LoopScope() {
    if (depth++ == 0) quit = false;
  }
  ~LoopScope() { --depth; }
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;
};

}  // namespace

void Arm(const std::shared_ptr<LoopTimer>& timer, unsigned milliseconds) {
  timer->interval = std::chrono::milliseconds(milliseconds);
  timer->due = Clock::now() + timer->interval;
  if (!timer->armed) timers.push_back(timer);
  timer->armed = true;
}

void Disarm(const std::shared_ptr<LoopTimer>& timer) {
  if (!timer->armed) return;
  timer->armed = false;
  std::erase(timers, timer);
}

void Post(const void* owner, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    posted.push_back({owner, std::move(task)});
  }
  wake.notify_all();
}

void CancelPosted(const void* owner) {
  std::lock_guard<std::mutex> lock(mutex);
  std::erase_if(posted, [owner](const Posted& p) { return p.owner == owner; });
}

}  // namespace null

void EnsureEventLoop() {}

void InstallDesktopOutside() {
  throw Exception(
      "No window system to show the window on: this build has the null desktop backend. Run "
      "it without a window (--no-window).");
}

void SetApplicationActivation(std::function<void(bool)>) {}

void RunEventLoop() {
  null::LoopScope scope;
  while (!null::quit) {
    null::RunWaiting();
    if (null::quit) break;
    null::WaitForWork(null::Clock::time_point::max());
  }
}

void QuitEventLoop() {
  {
    std::lock_guard<std::mutex> lock(null::mutex);
    null::quit = true;
  }
  null::wake.notify_all();
}

void ProcessEvents(int milliseconds) {
  null::LoopScope scope;
  null::RunWaiting();
  if (milliseconds <= 0) return;
  const auto deadline = null::Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!null::quit && null::Clock::now() < deadline) {
    null::WaitForWork(deadline);
    null::RunWaiting();
  }
}

}  // namespace vcl::native
