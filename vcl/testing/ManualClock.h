#pragma once
// A clock for tests that drives every TTimer created while it exists, instead of the event
// loop's: time moves only when the test calls Advance. Link vcl_gui_testing.
//
//   vcl::ManualClock clock;            // before the timers are created
//   vcl::TTimer timer(nullptr);        // enabled, 1000 ms
//   clock.Advance(999);                // nothing yet
//   clock.Advance(1);                  // one OnTimer
#include <memory>

namespace vcl {

class ManualClock {
 public:
  ManualClock();   // takes over the creation of timers
  ~ManualClock();  // gives it back; timers it made stop ticking
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Moves time on by `milliseconds`, delivering every tick that falls due on the way, in
  // order of time (a timer started at t with interval i ticks at t + i, t + 2i, ...).
  void Advance(unsigned milliseconds);
  unsigned long long Now() const;

  class Service;

 private:
  std::unique_ptr<Service> m_service;
};

}  // namespace vcl
