#pragma once
// fCheck: the floating-point check worker. Each pass runs the floating-point recurrence
// from x = y = 0.1 and compares p and q of every Stride-th iteration with the reference
// table; a mismatch counts one error. Fields: see TCheckWorker.
#include "engine/Check.h"
#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"

class fCheck : public TCheckWorker<double> {
 public:
  explicit fCheck(bool CreateSuspended) : TCheckWorker(CreateSuspended) {}

 protected:
  // Repeats passes until Terminated. An arithmetic fault counts one error and ends the run at
  // once, without Finished.
  void Execute() override;
};

// One iteration as the worker runs it: false when it raised an invalid operation, a
// division by zero or an overflow. The thread must have run PrepareFloatUnit.
template <class Injection = TNoInjection>
inline bool FloatCheckStep(double& x, double& y, double A, double B, double& p, double& q,
                           Injection&& injection = Injection()) {
  FloatStep(x, y, A, B, p, q, injection);
  return FloatFaults(x, y) == 0;
}

// One pass of `w` on the calling thread, which must have run PrepareFloatUnit (RunPass).
// The workers pass no injection.
template <class StopFn, class Injection = TNoInjection>
TPassEnd FloatPass(fCheck& w, StopFn stopRequested, Injection&& injection = Injection()) {
  return RunPass(
      w, FloatStart, [&injection](auto&... values) { return FloatCheckStep(values..., injection); },
      stopRequested, injection);
}
