#pragma once
// fCheck: the floating-point check worker. Each pass runs the floating-point recurrence
// from x = y = 0.1 and compares p and q of every Stride-th iteration with the reference
// table; a mismatch counts one error.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/Check.h"
#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"
#include "vcl/Classes.h"

class fCheck : public vcl::TThread {
 public:
  explicit fCheck(bool CreateSuspended) : TThread(CreateSuspended) {}

  // Parameters: written by the pool before Resume, then only read by the worker.
  const double* Reference = nullptr;  // shared table of (p, q) pairs, not owned
  double SeedA = 0;
  double SeedB = 0;
  std::uint32_t Iterations = 0;
  std::uint32_t Stride = 0;
  // Index, in doubles, of the next expected p; 0 between passes. Written by the worker;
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

// Runs one pass of `w`'s check on the calling thread (which must have run
// PrepareFloatUnit): Iterations iterations, comparing every Stride-th, asking
// `stopRequested()` after every iteration and leaving after the first true. Leaves Cursor 0
// unless the pass faults. A pass that would compare with Stride 0 or without a table
// faults before its first iteration.
template <class StopFn>
TPassEnd FloatPass(fCheck& w, StopFn stopRequested) {
  const double* const reference = w.Reference;
  const double A = w.SeedA, B = w.SeedB;
  const std::uint32_t iterations = w.Iterations, stride = w.Stride;
  if (iterations != 0 && (stride == 0 || reference == nullptr)) return TPassEnd::Faulted;
  double x = FloatStart, y = FloatStart, p, q;
  std::uint32_t cursor = 0;
  std::uint32_t untilCheck = 0;  // counts down to the next i with i mod Stride = 0
  bool stopped = false;
  for (std::uint32_t i = 0; i < iterations; ++i) {
    FloatStep(x, y, A, B, p, q);
    if (FloatFaults(x, y)) return TPassEnd::Faulted;
    if (untilCheck == 0) {
      // An exact comparison; +0 equals -0. A NaN on either side is an invalid operation.
      const double expectedP = reference[cursor], expectedQ = reference[cursor + 1];
      if (expectedP != p) {
        if (std::isnan(expectedP) || std::isnan(p)) return TPassEnd::Faulted;
        AddError(w.Errors);
      }
      if (expectedQ != q) {
        if (std::isnan(expectedQ) || std::isnan(q)) return TPassEnd::Faulted;
        AddError(w.Errors);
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
  w.Cursor = 0;
  return stopped ? TPassEnd::Stopped : TPassEnd::Completed;
}
