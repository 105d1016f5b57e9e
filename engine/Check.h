#pragma once
// What the two check workers share: how a pass ends and how a mismatch is counted.
#include <atomic>
#include <cstdint>

enum class TPassEnd {
  Completed,  // every iteration ran; the worker starts the next pass
  Stopped,    // a stop request was seen after an iteration
  Faulted,    // an arithmetic fault: the worker's run ends at once, unfinished
};

// Adds one to a worker's error counter. Only the worker writes it, so a plain load and
// store suffice; the monitor reads it at any time and sees the old or the new count. The
// count wraps around past 2^31 - 1.
inline void AddError(std::atomic<std::int32_t>& errors) {
  errors.store(std::int32_t(std::uint32_t(errors.load(std::memory_order_relaxed)) + 1u),
               std::memory_order_relaxed);
}
