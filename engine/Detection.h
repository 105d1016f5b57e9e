#pragma once
// Detection power of the checks: single-bit computing faults injected into a worker's own
// pass code (through its injection point, TNoInjection in Recurrence.h), and how each one
// ends. Used by the detection benchmark and by the generator when it chooses header values;
// not linked into the program.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ReferenceFile.h"

// Which value a fault strikes: the state x or y as an iteration reads it, or the result p
// or q as the iteration computes it (before it feeds the new state and the comparison).
enum class TFaultTarget { X, Y, P, Q };

struct TFault {
  std::uint32_t Iteration = 0;
  TFaultTarget Target = TFaultTarget::X;
  unsigned Bit = 0;  // 0, the least significant, to 63 (double) or 31 (int32)
};

enum class TFaultOutcome {
  Mismatch,  // a comparison counted an error
  Fault,     // the pass ended with an arithmetic fault (an error since faults count)
  Missed,    // the pass completed without an error
};

struct TFaultResult {
  TFaultOutcome Outcome = TFaultOutcome::Missed;
  // Iterations from the fault's to the one that detected it (0: the same iteration).
  std::uint32_t Latency = 0;
};

// One check prepared for injection: a worker with the header and table, and the state of a
// healthy pass before every iteration, so each fault runs the worker's pass from the
// faulty iteration on. Runs on the calling thread (the floating-point one borrows its x87
// unit and puts it back).
class TInjector {
 public:
  virtual ~TInjector() = default;
  // False when a pass without a fault does not complete cleanly against the table (a table
  // that does not match the header): no fault can be measured then.
  virtual bool Healthy() const = 0;
  // The iteration of the last compared pair; faults strike before it.
  virtual std::uint32_t LastCompared() const = 0;
  // Bits of a value: 64 or 32.
  virtual unsigned Bits() const = 0;
  virtual TFaultResult Inject(const TFault& fault) = 0;
};

std::unique_ptr<TInjector> MakeInjector(const TFloatHeader& header, std::vector<double> table);
std::unique_ptr<TInjector> MakeInjector(const TIntHeader& header, std::vector<std::int32_t> table);

struct TDetectionPower {
  std::uint64_t Faults = 0;
  std::uint64_t Mismatches = 0;
  std::uint64_t PassFaults = 0;
  std::uint64_t Missed = 0;
  double MeanLatency = 0;  // over the detected faults

  double Percent(std::uint64_t n) const { return Faults ? 100.0 * double(n) / double(Faults) : 0; }
  std::uint64_t Counted() const { return Mismatches + PassFaults; }
};

// Injects `faults` faults drawn from `seed`: each at an iteration uniform in
// [0, LastCompared), a target uniform among x, y, p, q and a bit uniform among the value's
// bits (or among its `lowBits` lowest bits, where most missed faults lie, when not 0). The
// same seed gives the same faults and, on any healthy processor, the same figures.
TDetectionPower MeasureDetection(TInjector& injector, std::uint64_t faults, std::uint64_t seed,
                                 unsigned lowBits = 0);
