#pragma once
// Detection power of the checks: computing faults injected into a worker's own pass code
// (through its injection points, TNoInjection in Recurrence.h), and how each one ends; and
// the operand coverage of a healthy pass. Used by the detection benchmark and by the
// generator when it chooses header values; not linked into the program.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ReferenceFile.h"

// Which value a transient fault strikes: the state x or y as an iteration reads it, the
// result p or q as the iteration computes it (before it feeds the new state and the
// comparison), or the result of one operation of the iteration.
enum class TFaultTarget { X, Y, P, Q, Operation };

// How a transient fault changes the value it strikes: flips bits, or moves it by one unit in
// the last place of its own precision (64-bit significand on the x87 unit, 53 bits for a
// stored double, 1 for an integer) or of a double (for an x87 result: 2^11 units of its own).
enum class TChange { Flip, PlusUlp, MinusUlp, PlusDoubleUlp, MinusDoubleUlp };

struct TFault {
  std::uint32_t Iteration = 0;
  TFaultTarget Target = TFaultTarget::X;
  // Flip: the lowest bit flipped (0, the least significant, up to the value's Bits - 1) and
  // the bits flipped from there up: 1 one bit, 3 two adjacent ones, 0xF a burst of four.
  // Bits past the value's width are ignored.
  unsigned Bit = 0;
  std::uint64_t Pattern = 1;
  // Target Operation: a TFloatOperation or TIntOperation, as the check has.
  unsigned Operation = 0;
  TChange Change = TChange::Flip;
};

enum class TFaultOutcome {
  Mismatch,  // a comparison counted an error
  Fault,     // the pass ended with an arithmetic fault (an error since faults count)
  Missed,    // the pass completed without an error
  NoEffect,  // a fault that lasts the whole pass but changes no value of it (a stuck bit the
             // results already hold, a divisor pattern no division meets)
};

struct TFaultResult {
  TFaultOutcome Outcome = TFaultOutcome::Missed;
  // Iterations from the fault's to the one that detected it (0: the same iteration); for a
  // fault that lasts the whole pass, from the pass's first iteration.
  std::uint32_t Latency = 0;
};

// The kinds of operation a fault lasting a whole pass may affect: every result of the kind.
enum class TOperationKind { Division, Multiplication, Addition, Subtraction, Rounding, Count };
constexpr unsigned OperationKinds = unsigned(TOperationKind::Count);
const char* KindName(TOperationKind kind);

// What a healthy pass exercises.
struct TCoverage {
  std::uint32_t Iterations = 0;
  // Iterations before the state (x, y) first repeats an earlier one: all of them when it
  // never does. From there on the pass re-runs a cycle of Period iterations (0: none).
  std::uint32_t DistinctStates = 0;
  std::uint32_t Period = 0;
  std::uint64_t Divisions = 0;
  std::uint64_t DistinctDivisors = 0;
  // Divisions per pattern of the divisor's 10 leading bits below its leading one (the
  // significand's for floating point, the magnitude's for integers, padded with zeros).
  std::array<std::uint32_t, 1024> TopTen{};
  // Binary exponents of the operands and results of every operation (floating point: of the
  // non-zero ones; integers: bit lengths of the magnitudes).
  int MinExponent = 0;
  int MaxExponent = 0;
  // Per operation kind, the result bits seen at 1 and at 0 in the pass: a bit stuck at 0
  // can take effect only where it was seen at 1, and the other way round.
  std::array<std::bitset<80>, OperationKinds> SeenOne{};
  std::array<std::bitset<80>, OperationKinds> SeenZero{};
  std::array<std::uint64_t, OperationKinds> Results{};  // results of each kind

  // Divisions per pattern of the divisor's `topBits` (at most 10) leading bits.
  std::vector<std::uint32_t> PatternHits(unsigned topBits) const;
};

// Where the state (x, y) of a pass first repeats an earlier one.
struct TOrbit {
  // The first iteration that starts from the state of an earlier one, Period iterations
  // before: the pass re-runs that cycle from there on. `iterations` and 0 when no state
  // repeats within the pass (nor before a fault).
  std::uint32_t DistinctStates = 0;
  std::uint32_t Period = 0;
};
// Runs the recurrence (on the calling thread's x87 unit, borrowed and put back, for the
// floating-point one) in constant memory, at most a few times the pass's iterations.
TOrbit Orbit(const TFloatHeader& header);
TOrbit Orbit(const TIntHeader& header);

// One check prepared for injection: a worker with the header and table, and the state of a
// healthy pass before every iteration, so each transient fault runs the worker's pass from
// the faulty iteration on. Runs on the calling thread (the floating-point one borrows its
// x87 unit and puts it back).
class TInjector {
 public:
  virtual ~TInjector() = default;
  // False when a pass without a fault does not complete cleanly against the table (a table
  // that does not match the header): no fault can be measured then.
  virtual bool Healthy() const = 0;
  // The iteration of the last compared pair; transient faults strike before it.
  virtual std::uint32_t LastCompared() const = 0;
  // Bits of a value of the state or of p or q: 64 or 32.
  virtual unsigned Bits() const = 0;
  // Operations of one iteration, the bits of each one's result (80 on the x87 unit, 64 for
  // a stored double, 32 for integers) and its kind.
  virtual unsigned Operations() const = 0;
  virtual unsigned OperationBits(unsigned operation) const = 0;
  virtual TOperationKind KindOf(unsigned operation) const = 0;
  // The operand coverage of the healthy pass.
  virtual const TCoverage& Coverage() const = 0;

  virtual TFaultResult Inject(const TFault& fault) = 0;
  // A whole pass in which one bit of every result of `kind` is stuck at 0 or at 1.
  virtual TFaultResult StuckAt(TOperationKind kind, unsigned bit, bool one) = 0;
  // A whole pass in which every division whose divisor's `topBits` leading bits (below its
  // leading one) are `pattern` gives a quotient one unit lower: one double unit in the last
  // place for floating point, 1 for integers.
  virtual TFaultResult DividerDefect(unsigned topBits, unsigned pattern) = 0;
};

std::unique_ptr<TInjector> MakeInjector(const TFloatHeader& header, std::vector<double> table);
std::unique_ptr<TInjector> MakeInjector(const TIntHeader& header, std::vector<std::int32_t> table);

struct TDetectionPower {
  std::uint64_t Faults = 0;
  std::uint64_t Mismatches = 0;
  std::uint64_t PassFaults = 0;
  std::uint64_t Missed = 0;
  std::uint64_t NoEffect = 0;
  double MeanLatency = 0;  // over the detected faults

  double Percent(std::uint64_t n) const { return Faults ? 100.0 * double(n) / double(Faults) : 0; }
  std::uint64_t Counted() const { return Mismatches + PassFaults; }
  // Of the faults that took effect, the share counted as errors (100 when none did).
  double Caught() const {
    const std::uint64_t effective = Faults - NoEffect;
    return effective ? 100.0 * double(Counted()) / double(effective) : 100;
  }
  void Add(const TFaultResult& result);
};

// The transient faults a measurement draws.
enum class TFaultModel {
  SingleBit,     // one bit of x, y, p or q
  AdjacentBits,  // two adjacent bits of x, y, p or q
  TwoBits,       // two different bits of x, y, p or q anywhere in the value
  Burst,         // four adjacent bits of x, y, p or q
  OperationBit,  // one bit of one operation's result
  Ulp,           // one operation's result one unit in the last place off, either way
  DoubleUlp,     // the same by one unit of a double (floating point)
};

// Injects `faults` faults of `model` drawn from `seed`: each at an iteration uniform in
// [0, LastCompared), a target uniform among x, y, p, q (or among the operations, restricted
// to those of `kind` unless it is Count) and bits uniform in the value (or among its
// `lowBits` lowest bits, where most missed faults lie, when not 0). The same seed gives the
// same faults and, on any healthy processor, the same figures.
TDetectionPower MeasureDetection(TInjector& injector, std::uint64_t faults, std::uint64_t seed,
                                 unsigned lowBits = 0, TFaultModel model = TFaultModel::SingleBit,
                                 TOperationKind kind = TOperationKind::Count);

// Stuck-at faults of every bit of every result of one kind, at 0 and at 1.
struct TStuckAtPower {
  TDetectionPower Power;
  std::vector<std::pair<unsigned, bool>> Missed;    // (bit, stuck at 1) that took effect unseen
  std::vector<std::pair<unsigned, bool>> NoEffect;  // (bit, stuck at 1) that could not
};
TStuckAtPower MeasureStuckAt(TInjector& injector, TOperationKind kind);

// The divider defect for every pattern of `topBits` leading bits.
struct TDividerPower {
  unsigned Patterns = 0;
  unsigned Triggered = 0;     // patterns at least one division of the pass meets
  unsigned Caught = 0;        // of those, the ones counted as errors
  std::uint32_t MinHits = 0;  // fewest divisions meeting one pattern
};
TDividerPower MeasureDividerDefect(TInjector& injector, unsigned topBits);
