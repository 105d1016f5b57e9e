#pragma once
// One look at every worker's error counter, as the monitor takes it at each tick, shared by
// the window's monitor (Timer1Timer) and the run without a window.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/RunState.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"
#include "vcl/SysUtils.h"

struct TErrorTotals {
  std::int32_t Float = 0;
  std::int32_t Int = 0;
  // Counts and totals are 32-bit and wrap around like the workers' counters.
  std::int32_t Grand() const { return std::int32_t(std::uint32_t(Float) + std::uint32_t(Int)); }
};

// Walks the floating-point workers, then the integer workers, each kind in ascending
// processor order, skipping empty slots. Each counter is read once: that one value is
// compared with the one seen last, stored and added up, so no increment reaches the stored
// counts without having been compared. For each worker whose count changed, calls
// `changed(line)` with its log line ("Floating Point Error, Processor #i" or "Integer
// Operaions Error, Processor #i"). Returns the totals. User-interface thread only.
template <class Changed>
TErrorTotals PollErrors(TRunState& state, Changed changed) {
  auto poll = [&](auto* const* workers, std::int32_t* lastErrors, const std::string& text) {
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < state.ProcessorCount && i < MaxProcessors; ++i) {
      if (!workers[i]) continue;
      const std::int32_t errors = workers[i]->Errors.load(std::memory_order_relaxed);
      if (errors != lastErrors[i]) changed(text + vcl::IntToStr(i));
      lastErrors[i] = errors;
      total += std::uint32_t(errors);
    }
    return std::int32_t(total);
  };
  TErrorTotals totals;
  totals.Float =
      poll(state.FloatWorkers, state.LastFloatErrors, "Floating Point Error, Processor #");
  totals.Int = poll(state.IntWorkers, state.LastIntErrors, "Integer Operaions Error, Processor #");
  return totals;
}
