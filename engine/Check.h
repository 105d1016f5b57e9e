#pragma once
// What the two check workers share: their fields, how a pass runs and ends, and how a
// mismatch is counted. fCheck (Unit3.h) and iCheck (Unit4.h) differ only in the value
// type, the start value and the step.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/Recurrence.h"
#include "vcl/Classes.h"

enum class TPassEnd {
  Completed,  // every iteration ran; the worker starts the next pass
  Stopped,    // a stop request was seen after an iteration
  Faulted,    // an arithmetic fault: counts one error, and the worker's run ends at once,
              // unfinished
};

// What the pool, the monitor and the reports read of a check worker of either kind.
class TCheckThread : public vcl::TThread {
 public:
  // A worker contains its hardware faults (see Faulted).
  explicit TCheckThread(bool CreateSuspended) : TThread(CreateSuspended, true) {}

  // Index, in values, of the next expected p; 0 between passes. Written by the worker;
  // others read it only once the worker has finished.
  std::int32_t Cursor = 0;
  // Mismatches since Execute began. Written by the worker alone; any thread may read it.
  std::atomic<std::int32_t> Errors{0};
  // Set by the worker as its very last store, once it has seen Terminated. Any thread.
  std::atomic<bool> Finished{false};
  // Passes completed since Execute began (the run without a window reports them). Written
  // by the worker alone; any thread may read it.
  std::atomic<std::uint32_t> Passes{0};
  // The longest wall-clock time a completed pass has taken since Execute began, in
  // microseconds (a loaded machine's preemptions included): what a stopper allows for. Written
  // by the worker alone; any thread may read it.
  std::atomic<std::uint32_t> LongestPassMicroseconds{0};

  // True once the worker can count no more: it finished, or its thread ended without
  // finishing (a fault, or a stop before it ever ran).
  bool Done() const { return Finished.load(std::memory_order_acquire) || Ended(); }

 protected:
  // A hardware fault (an invalid address, a division fault, an illegal instruction) struck
  // the worker: a processor that computes wrongly can break the checking code as well as the
  // checked values. It counts as a faulted pass does: one error, and the run ends at once,
  // without Finished.
  void Faulted() override;
};

// A check worker's parameters, for values of type Value (double or int32).
template <class Value>
class TCheckWorker : public TCheckThread {
 public:
  explicit TCheckWorker(bool CreateSuspended) : TCheckThread(CreateSuspended) {}

  // Parameters: written by the pool before Resume, then only read by the worker.
  const Value* Reference = nullptr;  // shared table of (p, q) pairs, not owned
  Value SeedA = 0;
  Value SeedB = 0;
  std::uint32_t Iterations = 0;
  std::uint32_t Stride = 0;
};

// Adds one to a worker's error counter: the worker counts its own errors, and a stopper
// counts one for a worker that did not stop in time, so the addition is atomic (it happens
// only at an error, never on a healthy pass). The monitor reads the counter at any time and
// sees the old or the new count. The count wraps around past 2^31 - 1.
inline void AddError(std::atomic<std::int32_t>& errors) {
  errors.fetch_add(1, std::memory_order_relaxed);
}

inline void TCheckThread::Faulted() {
  AddError(Errors);
}

// Compares a result with its expected value exactly (+0 equals -0) and counts a mismatch.
// Returns false for a NaN on either side: an invalid operation, which ends the pass.
template <class Value>
bool Compare(Value expected, Value result, std::atomic<std::int32_t>& errors) {
  if (expected != result) {
    if (expected != expected || result != result) return false;
    AddError(errors);
  }
  return true;
}

// Whether `injection` skips the comparison due now, as a corrupted countdown would (a test's
// way to make a pass compare less). The workers' TNoInjection has no SkipComparison: for them
// this is false at compile time.
template <class Injection>
bool SkipComparison(Injection& injection) {
  if constexpr (requires { injection.SkipComparison(); })
    return injection.SkipComparison();
  else
    return false;
}

// A value of the worker's header read afresh from memory, not from a copy the loop holds.
inline std::uint32_t FreshRead(const std::uint32_t& value) {
  return *static_cast<const volatile std::uint32_t*>(&value);
}

// Whether a pass that ran to iteration `ranTo` with its cursor at `cursor` did what the
// header asks: ran exactly Iterations iterations and compared every pair the table holds for
// them (2 values each, ceil(Iterations / Stride) pairs). A fault in the loop's own
// bookkeeping (its index, its count, the stride, the countdown to the next comparison, the
// cursor) would otherwise end a pass early or skip comparisons unnoticed. Checked once a pass,
// never inside its loop.
template <class Value>
bool PassAccountedFor(const TCheckWorker<Value>& w, std::uint32_t ranTo, std::uint32_t cursor) {
  const std::uint32_t iterations = FreshRead(w.Iterations), stride = FreshRead(w.Stride);
  if (iterations == 0) return ranTo == 0 && cursor == 0;
  if (stride == 0) return false;
  return ranTo == iterations && cursor == 2 * ((std::uint64_t(iterations) + stride - 1) / stride);
}

// Runs one pass of `w`'s check on the calling thread: from x = y = `start`, Iterations
// calls of `step(x, y, A, B, p, q)` (false: a fault), comparing p and q of every
// Stride-th iteration with the table, asking `stopRequested()` after every iteration and
// leaving after the first true. Leaves Cursor 0 unless the pass faults. A pass that would
// compare with Stride 0 or without a table faults before its first iteration, and one that
// ran to its end without the iterations and comparisons its header asks for
// (PassAccountedFor) faults at its end. `injection` may begin the pass at a later iteration
// (TNoInjection in Recurrence.h) or, in tests, skip a comparison (SkipComparison).
//
// `faulted(x, y)` reports a fault that `step` left pending instead of returning false (the
// x87 unit's sticky flags: reading them waits for every operation under way, so a healthy
// pass never asks inside its loop). It is asked only where a fault could change what is
// counted: when a comparison mismatches (before the mismatch is counted), before a stop is
// acted on and before the pass counts as completed. A faulted pass therefore ends Faulted
// without counting a mismatch; comparisons that still matched after the fault may have
// moved Cursor on (a fault's result, an infinity or a NaN, reaches the next comparison and
// mismatches there).
template <class Value, class Step, class FaultFn, class StopFn, class Injection = TNoInjection>
TPassEnd RunPass(TCheckWorker<Value>& w, Value start, Step step, FaultFn faulted,
                 StopFn stopRequested, Injection&& injection = Injection()) {
  const Value* const reference = w.Reference;
  const Value A = w.SeedA, B = w.SeedB;
  const std::uint32_t iterations = w.Iterations, stride = w.Stride;
  if (iterations != 0 && (stride == 0 || reference == nullptr)) return TPassEnd::Faulted;
  Value x = start, y = start, p, q;
  std::uint32_t cursor = 0;
  std::uint32_t untilCheck = 0;  // counts down to the next i with i mod Stride = 0
  const std::uint32_t first = injection.FirstIteration();
  if (first != 0) {
    if (first >= iterations) return w.Cursor = 0, TPassEnd::Completed;
    injection.Resume(x, y);
    cursor = std::uint32_t(2 * ((std::uint64_t(first) + stride - 1) / stride));
    untilCheck = (stride - first % stride) % stride;
  }
  bool stopped = false;
  std::uint32_t i = first;
  for (; i < iterations; ++i) {
    if (!step(x, y, A, B, p, q)) return TPassEnd::Faulted;
    if (untilCheck == 0 && !SkipComparison(injection)) {
      const Value expectedP = reference[cursor], expectedQ = reference[cursor + 1];
      if (expectedP != p || expectedQ != q) [[unlikely]] {
        // A pending fault explains the mismatch: it ends the pass and is not counted as one.
        if (faulted(x, y)) return TPassEnd::Faulted;
        if (!Compare(expectedP, p, w.Errors) || !Compare(expectedQ, q, w.Errors))
          return TPassEnd::Faulted;
      }
      cursor += 2;
      w.Cursor = std::int32_t(cursor);
      untilCheck = stride;
    }
    --untilCheck;
    if (stopRequested()) {
      stopped = true;
      break;
    }
  }
  if (faulted(x, y)) return TPassEnd::Faulted;
  if (!stopped && !PassAccountedFor(w, i, cursor)) return TPassEnd::Faulted;
  w.Cursor = 0;
  return stopped ? TPassEnd::Stopped : TPassEnd::Completed;
}

// For steps that report their faults themselves.
template <class Value>
bool NoPendingFault(const Value&, const Value&) {
  return false;
}

// The run every worker makes: passes until Terminated, then Cursor 0 and, as its last
// store, Finished. A fault is a wrong result too (on a healthy processor with valid data no
// pass can fault): it counts one error, so the monitor reports it, and ends the run at once,
// without Finished.
template <class Value, class PassFn>
void RunPasses(TCheckWorker<Value>& w, PassFn pass) {
  w.Cursor = 0;
  w.Errors.store(0, std::memory_order_relaxed);
  w.Finished.store(false, std::memory_order_relaxed);
  w.Passes.store(0, std::memory_order_relaxed);
  w.LongestPassMicroseconds.store(0, std::memory_order_relaxed);
  using Clock = std::chrono::steady_clock;
  Clock::time_point began = Clock::now();
  while (!w.Terminated()) {
    const TPassEnd end = pass();
    if (end == TPassEnd::Faulted) {
      AddError(w.Errors);
      return;
    }
    if (end == TPassEnd::Completed) {
      w.Passes.store(w.Passes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      const Clock::time_point ended = Clock::now();
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(ended - began);
      const std::uint32_t micros = std::uint32_t(std::min<long long>(took.count(), UINT32_MAX));
      if (micros > w.LongestPassMicroseconds.load(std::memory_order_relaxed))
        w.LongestPassMicroseconds.store(micros, std::memory_order_relaxed);
      began = ended;
    }
  }
  w.Cursor = 0;
  w.Finished.store(true, std::memory_order_release);
}
