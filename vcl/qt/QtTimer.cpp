// Timers of the desktop event loop on Qt 6.
// [X] periodic ticks from the event loop (nested modal loops included), full interval on start
#include <QTimer>

#include "vcl/Forms.h"
#include "vcl/gui/Native.h"

namespace vcl::native {
namespace {

class QtTimer : public Timer {
 public:
  explicit QtTimer(std::function<void()> tick) {
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [tick = std::move(tick)] {
      try {
        tick();
      } catch (...) {
        Application->HandleException(nullptr);
      }
    });
  }
  void Start(unsigned milliseconds) override { m_timer.start(int(milliseconds)); }
  void Stop() override { m_timer.stop(); }

 private:
  QTimer m_timer;
};

class QtTimers : public TimerService {
 public:
  std::unique_ptr<Timer> CreateTimer(std::function<void()> tick) override {
    EnsureEventLoop();
    return std::make_unique<QtTimer>(std::move(tick));
  }
};

}  // namespace

TimerService& EventLoopTimers() {
  static QtTimers timers;
  return timers;
}

}  // namespace vcl::native
