#pragma once
// iCheck: the integer check worker. Each pass runs the integer recurrence from
// x = y = 1000 and compares p and q of every Stride-th iteration with the reference table;
// a mismatch counts one error.
#include <atomic>
#include <cstdint>

#include "engine/Check.h"
#include "engine/Recurrence.h"
#include "vcl/Classes.h"

class iCheck : public vcl::TThread {
 public:
  explicit iCheck(bool CreateSuspended) : TThread(CreateSuspended) {}

  // Parameters: written by the pool before Resume, then only read by the worker.
  const std::int32_t* Reference = nullptr;  // shared table of (p, q) pairs, not owned
  std::int32_t SeedA = 0;
  std::int32_t SeedB = 0;
  std::uint32_t Iterations = 0;
  std::uint32_t Stride = 0;
  // Index, in values, of the next expected p; 0 between passes. Written by the worker;
  // others read it only once the worker has finished.
  std::int32_t Cursor = 0;
  // Mismatches since Execute began. Written by the worker alone; any thread may read it.
  std::atomic<std::int32_t> Errors{0};
  // Set by the worker as its very last store, once it has seen Terminated. Any thread.
  std::atomic<bool> Finished{false};

 protected:
  // Repeats passes until Terminated; ends at once, without Finished, on an arithmetic fault.
  void Execute() override;
};

// Runs one pass of `w`'s check on the calling thread: Iterations iterations, comparing
// every Stride-th, asking `stopRequested()` after every iteration and leaving after the
// first true. Leaves Cursor 0 unless the pass faults (a zero divisor or -2^31 / -1, which
// also loses that iteration's comparison). A pass that would compare with Stride 0 or
// without a table faults before its first iteration.
template <class StopFn>
TPassEnd IntPass(iCheck& w, StopFn stopRequested) {
  const std::int32_t* const reference = w.Reference;
  const std::int32_t A = w.SeedA, B = w.SeedB;
  const std::uint32_t iterations = w.Iterations, stride = w.Stride;
  if (iterations != 0 && (stride == 0 || reference == nullptr)) return TPassEnd::Faulted;
  std::int32_t x = IntStart, y = IntStart, p, q;
  std::uint32_t cursor = 0;
  std::uint32_t untilCheck = 0;  // counts down to the next i with i mod Stride = 0
  bool stopped = false;
  for (std::uint32_t i = 0; i < iterations; ++i) {
    if (!IntStep(x, y, A, B, p, q)) return TPassEnd::Faulted;
    if (untilCheck == 0) {
      if (reference[cursor] != p) AddError(w.Errors);
      if (reference[cursor + 1] != q) AddError(w.Errors);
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
  w.Cursor = 0;
  return stopped ? TPassEnd::Stopped : TPassEnd::Completed;
}
