#pragma once
// The null backend's event loop, shared by its application, timer and window files: posted
// tasks and periodic timers run on the user-interface thread; nothing comes from a desktop.
// User-interface thread only, except Post, which any thread may call.
#include <chrono>
#include <functional>
#include <memory>

namespace vcl::native::null {

using Clock = std::chrono::steady_clock;

// A periodic timer of the loop. Owned by a shared_ptr, so that a tick may destroy its timer.
struct LoopTimer {
  std::function<void()> tick;
  Clock::time_point due;
  Clock::duration interval{};
  bool armed = false;
  bool ticking = false;  // inside its tick: a nested loop does not tick it again
};

// Arms `timer` for a full interval of `milliseconds` from now; Disarm stops it. A timer is
// disarmed before it goes away.
void Arm(const std::shared_ptr<LoopTimer>& timer, unsigned milliseconds);
void Disarm(const std::shared_ptr<LoopTimer>& timer);

// Runs `task` at the loop's next turn; `owner` names it for CancelPosted, which drops every
// task of that owner still waiting.
void Post(const void* owner, std::function<void()> task);
void CancelPosted(const void* owner);

}  // namespace vcl::native::null
