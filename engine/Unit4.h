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
  // Repeats passes until Terminated. An arithmetic fault (a zero divisor or -2^31 / -1)
  // counts one error and ends the run at once, without Finished.
  void Execute() override;
};

// One pass of `w` on the calling thread (RunPass). The workers pass no injection.
template <class StopFn, class Injection = TNoInjection>
TPassEnd IntPass(iCheck& w, StopFn stopRequested, Injection&& injection = Injection()) {
  return RunPass(
      w, IntStart, [&injection](auto&... values) { return IntStep(values..., injection); },
      NoPendingFault<std::int32_t>, stopRequested, injection);
}
