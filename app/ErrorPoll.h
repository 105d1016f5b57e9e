#pragma once
// One look at every worker's error counter, as the monitor takes it at each tick (MonitorTick
// in app/Monitor.h, shared by the window and the run without one).
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/Check.h"
#include "engine/RunState.h"
#include "vcl/SysUtils.h"

struct TErrorTotals {
  std::int32_t Float = 0;
  std::int32_t Int = 0;
  // Counts and totals are 32-bit and wrap around like the workers' counters.
  std::int32_t Grand() const { return std::int32_t(std::uint32_t(Float) + std::uint32_t(Int)); }
  std::int32_t& Of(TCheckKind kind) { return kind == FloatCheck ? Float : Int; }
};

// The log line of a changed count, before the processor's number, by check kind.
inline const char* ErrorLineText(TCheckKind kind) {
  return kind == FloatCheck ? "Floating Point Error, Processor #"
                            : "Integer Operaions Error, Processor #";
}

// Walks every worker (TRunState::ForEachWorker: the floating-point workers, then the integer
// workers, each kind in ascending processor order, skipping empty slots). Each counter is
// read once: that one value is compared with the one seen last, stored and added up, so no
// increment reaches the stored counts without having been compared. For each worker whose
// count changed, calls `changed(line)` with its log line ("Floating Point Error, Processor #i"
// or "Integer Operaions Error, Processor #i"). Returns the totals. User-interface thread only.
template <class Changed>
TErrorTotals PollErrors(TRunState& state, Changed changed) {
  TErrorTotals totals;
  state.ForEachWorker([&](TCheckKind kind, std::uint32_t i, TCheckThread& w) {
    const std::int32_t errors = w.Errors.load(std::memory_order_relaxed);
    std::int32_t& last = state.LastErrors(kind)[i];
    if (errors != last) changed(ErrorLineText(kind) + vcl::IntToStr(i));
    last = errors;
    totals.Of(kind) = std::int32_t(std::uint32_t(totals.Of(kind)) + std::uint32_t(errors));
  });
  return totals;
}
