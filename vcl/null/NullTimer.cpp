// Timers of the null backend's event loop (NullApplication.cpp).
// [X] periodic ticks from the event loop (nested loops included), full interval on start
// [X] a tick that falls behind is not repeated to catch up
#include "vcl/gui/Native.h"
#include "vcl/null/NullEventLoop.h"

namespace vcl::native {
namespace {

class NullTimer : public Timer {
 public:
  explicit NullTimer(std::function<void()> tick) : m_timer(std::make_shared<null::LoopTimer>()) {
    m_timer->tick = std::move(tick);
  }
  ~NullTimer() override { null::Disarm(m_timer); }
  void Start(unsigned milliseconds) override { null::Arm(m_timer, milliseconds); }
  void Stop() override { null::Disarm(m_timer); }

 private:
  std::shared_ptr<null::LoopTimer> m_timer;
};

class NullTimers : public TimerService {
 public:
  std::unique_ptr<Timer> CreateTimer(std::function<void()> tick) override {
    return std::make_unique<NullTimer>(std::move(tick));
  }
};

}  // namespace

TimerService& EventLoopTimers() {
  static NullTimers timers;
  return timers;
}

}  // namespace vcl::native
