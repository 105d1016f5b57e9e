/*
 * Runs a native timer while the component is enabled with an interval above zero, and sends its
 * ticks to OnTimer through the application.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/gui/Native.h"

namespace vcl {

class TTimer::Native {
 public:
  std::unique_ptr<native::Timer> timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_native(std::make_unique<Native>()) {
  Update();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  Update();
}

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == m_interval) return;
  m_interval = milliseconds;
  Update();
}

void TTimer::Update() {
  if (m_enabled && m_interval > 0) {
    // Made on first need and then kept, so a later SetTimerService affects only timers not yet
    // created.
    if (!m_native->timer)
      m_native->timer = native::CurrentTimerService().CreateTimer([this] { Tick(); });
    // Restarts the full interval: going from 1000 to 500 after 400 ms gives the next tick 500 ms
    // after the change.
    m_native->timer->Start(m_interval);
  } else if (m_native->timer) {
    m_native->timer->Stop();
  }
}

void TTimer::Tick() {
  // Drops a tick that arrives after the timer was disabled.
  if (m_enabled) Application->Dispatch(OnTimer, this);
}

namespace native {
namespace {
TimerService* timerService = nullptr;
}
TimerService& CurrentTimerService() {
  return timerService ? *timerService : EventLoopTimers();
}
void SetTimerService(TimerService* service) {
  timerService = service;
}
}  // namespace native

}  // namespace vcl
