// Timers of the desktop event loop on Win32.
// [X] SetTimer on the application window; WM_TIMER ticks from every loop (a MessageBox's
//     modal loop included); full interval on start; a timer may stop or delete itself
#include <map>
#include <memory>

#include "vcl/gui/Native.h"
#include "vcl/win32/Win32Backend.h"

namespace vcl::win32 {
namespace {

using Tick = std::shared_ptr<std::function<void()>>;

std::map<UINT_PTR, Tick>& Running() {
  static std::map<UINT_PTR, Tick> timers;
  return timers;
}

class Win32Timer : public native::Timer {
 public:
  explicit Win32Timer(std::function<void()> tick)
      : m_tick(std::make_shared<std::function<void()>>(std::move(tick))), m_id(NextId()) {}
  ~Win32Timer() override { Stop(); }

  void Start(unsigned milliseconds) override {
    Running()[m_id] = m_tick;
    SetTimer(ApplicationWindow(), m_id, milliseconds, nullptr);  // restarts a running one
  }
  void Stop() override {
    if (Running().erase(m_id)) KillTimer(ApplicationWindow(), m_id);
  }

 private:
  static UINT_PTR NextId() {
    static UINT_PTR next = 1;
    return next++;
  }
  Tick m_tick;
  UINT_PTR m_id;
};

class Win32Timers : public native::TimerService {
 public:
  std::unique_ptr<native::Timer> CreateTimer(std::function<void()> tick) override {
    native::EnsureEventLoop();
    return std::make_unique<Win32Timer>(std::move(tick));
  }
};

}  // namespace

void TimerTicked(UINT_PTR id) {
  auto it = Running().find(id);
  if (it == Running().end()) return;  // stopped after its WM_TIMER was queued
  Tick tick = it->second;             // the tick may delete its timer
  Guarded([&] { (*tick)(); });
}

}  // namespace vcl::win32

namespace vcl::native {

TimerService& EventLoopTimers() {
  static win32::Win32Timers timers;
  return timers;
}

}  // namespace vcl::native
