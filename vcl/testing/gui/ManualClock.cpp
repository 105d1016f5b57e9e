/*
 * Runs timers on simulated time that moves only when Advance is called. Constructing the clock
 * installs its service as the source of native timers; each created timer shares one entry with
 * the service, holding its callback, interval and next due time. Advance walks these entries in
 * due order, and the destructor uninstalls the service.
 */
#include "vcl/testing/ManualClock.h"

#include <algorithm>
#include <vector>

#include "vcl/gui/Native.h"

namespace vcl {

class ManualClock::Service : public native::TimerService {
 public:
  struct Entry {
    std::function<void()> tick;
    unsigned interval = 0;
    unsigned long long due = 0;
    bool running = false;
  };

  class Timer : public native::Timer {
   public:
    Timer(std::shared_ptr<unsigned long long> now, std::shared_ptr<Entry> entry)
        : m_now(std::move(now)), m_entry(std::move(entry)) {}
    // The entry stays in the service's list, so a running Advance can keep iterating; it is only
    // marked stopped.
    ~Timer() override { m_entry->running = false; }
    void Start(unsigned ms) override {
      m_entry->interval = ms;
      m_entry->due = *m_now + ms;
      m_entry->running = true;
    }
    void Stop() override { m_entry->running = false; }

   private:
    std::shared_ptr<unsigned long long> m_now;  // outlives the clock if the timer does
    std::shared_ptr<Entry> m_entry;
  };

  std::unique_ptr<native::Timer> CreateTimer(std::function<void()> tick) override {
    auto entry = std::make_shared<Entry>();
    entry->tick = std::move(tick);
    entries.push_back(entry);
    return std::make_unique<Timer>(now, entry);
  }

  std::shared_ptr<unsigned long long> now = std::make_shared<unsigned long long>(0);
  // Shared with the timers: a timer deleted meanwhile leaves an entry that never runs again.
  std::vector<std::shared_ptr<Entry>> entries;
};

ManualClock::ManualClock() : m_service(std::make_unique<Service>()) {
  native::SetTimerService(m_service.get());
}

ManualClock::~ManualClock() {
  native::SetTimerService(nullptr);
  // Timers may outlive the clock; they still hold their entries.
  for (auto& e : m_service->entries) e->running = false;
}

void ManualClock::Advance(unsigned milliseconds) {
  const unsigned long long end = *m_service->now + milliseconds;
  for (;;) {
    std::shared_ptr<Service::Entry> next;
    // Rescanned after every tick, since callbacks may change the list. On equal due times the
    // earliest created entry wins.
    for (auto& e : m_service->entries)
      if (e->running && e->due <= end && (!next || e->due < next->due)) next = e;
    if (!next) break;
    *m_service->now = next->due;
    // Moved on before the tick so that a Start inside the callback has the last word. With
    // interval 10, Advance(25) from 0 ticks at 10 and 20, leaving due at 30.
    next->due += next->interval;
    next->tick();  // may stop, restart or delete timers
  }
  *m_service->now = end;
  auto& entries = m_service->entries;
  // A count of one means that only this list still holds the entry.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const auto& e) { return e.use_count() == 1; }),
                entries.end());
}

unsigned long long ManualClock::Now() const {
  return *m_service->now;
}

}  // namespace vcl
