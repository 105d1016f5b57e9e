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

// One pass of `w` on the calling thread, which must have run PrepareFloatUnit (RunPass). The
// iterations leave their faults in the unit's sticky flags, read where RunPass observes them.
// The workers pass no injection.
template <class StopFn, class Injection = TNoInjection>
TPassEnd FloatPass(fCheck& w, StopFn stopRequested, Injection&& injection = Injection()) {
  return RunPass(
      w, FloatStart,
      [&injection](auto&... values) {
        FloatStep(values..., injection);
        return true;
      },
      [](const double& x, const double& y) { return FloatFaults(x, y) != 0; }, stopRequested,
      injection);
}
