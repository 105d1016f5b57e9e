#pragma once
// iCheck: the integer check worker. Each pass runs the integer recurrence from
// x = y = 1000 and compares p and q of every Stride-th iteration with the reference table;
// a mismatch counts one error. Fields: see TCheckWorker.
#include <cstdint>

#include "engine/Check.h"
#include "engine/Recurrence.h"

class iCheck : public TCheckWorker<std::int32_t> {
 public:
  explicit iCheck(bool CreateSuspended) : TCheckWorker(CreateSuspended) {}

 protected:
  // Repeats passes until Terminated; ends at once, without Finished, on an arithmetic fault
  // (a zero divisor or -2^31 / -1, which also loses that iteration's comparison).
  void Execute() override;
};

// One pass of `w` on the calling thread (RunPass).
template <class StopFn>
TPassEnd IntPass(iCheck& w, StopFn stopRequested) {
  return RunPass(
      w, IntStart, [](auto&... values) { return IntStep(values...); }, NoPendingFault<std::int32_t>,
      stopRequested);
}
