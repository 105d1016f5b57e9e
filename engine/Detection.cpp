/*
 * Measures how well a check pass notices wrong arithmetic, by running the workers' own pass code
 * on the calling thread with an injection object that sees, and may change, states and results. An
 * Injector first records a healthy pass: the state before each iteration, the bits and divisors
 * that occurred, and the orbit of the states. Only if that pass completes without an error do
 * later calls run it again with one fault, reusing the same worker and resetting its error count.
 * The Measure functions at the end choose the faults, at random from a seed or exhaustively, and
 * add up the outcomes.
 */
#include "engine/Detection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

#include "engine/FloatUnit.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"

namespace {

// Bits of a value as the unit holds it: an x87 result has 80 (a 64-bit significand with its
// leading one, 15 exponent bits, the sign), the others their size. Little-endian bytes.
template <class Value>
constexpr unsigned Width() {
  return std::is_same_v<Value, long double> ? 80 : unsigned(8 * sizeof(Value));
}

template <class Value>
bool BitOf(const Value& value, unsigned bit) {
  // Copying through bytes allows access to bits of a floating-point value without breaking
  // aliasing rules. Bit 9, for instance, is bit 1 of byte 1. The caller keeps bit below the size
  // of Value in bits.
  unsigned char bytes[sizeof(Value)];
  std::memcpy(bytes, &value, sizeof bytes);
  return (bytes[bit / 8] >> (bit % 8)) & 1;
}

template <class Value>
void SetBit(Value& value, unsigned bit, bool one) {
  unsigned char bytes[sizeof(Value)];
  std::memcpy(bytes, &value, sizeof bytes);
  const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
  bytes[bit / 8] = static_cast<unsigned char>(one ? bytes[bit / 8] | mask : bytes[bit / 8] & ~mask);
  std::memcpy(&value, bytes, sizeof bytes);
}

template <class Value>
void FlipBits(Value& value, unsigned bit, std::uint64_t pattern) {
  // The pattern is laid over the value with its lowest bit at `bit`, so pattern 3 at bit 5 flips
  // bits 5 and 6. Whatever would reach past Width is dropped, which keeps the padding bytes of an
  // x87 value untouched.
  for (unsigned j = 0; j < 64 && bit + j < Width<Value>(); ++j)
    if ((pattern >> j) & 1) SetBit(value, bit + j, !BitOf(value, bit + j));
}

// One unit in the last place of a `precision`-bit significand, added `direction` times
// (+1 or -1). Exact: the check's unit rounds to 64 bits, and a double moves by nextafter.
long double MoveUlp(long double value, int direction, int precision) {
  // An infinity or a NaN has no last place to move by, so it stays as it is.
  if (!std::isfinite(value)) return value;
  // Zero has no exponent for ilogb to give, so it moves to the smallest subnormal double of the
  // wanted sign.
  if (value == 0) return direction * std::numeric_limits<double>::denorm_min();
  // For 1.0, ilogb is 0, so the step is 2^-52 with precision 53 and 2^-63 with precision 64. The
  // step is taken from the exponent of the value before the move, and +1 moves toward positive
  // infinity for negative values too.
  return value + direction * std::ldexp(1.0L, std::ilogb(value) - (precision - 1));
}

double MoveUlp(double value, int direction, int) {
  // The infinity only gives nextafter its direction. The precision is ignored here, so all the ulp
  // changes move a double by one double step.
  return std::nextafter(value, direction * std::numeric_limits<double>::infinity());
}

std::int32_t MoveUlp(std::int32_t value, int direction, int) {
  // The addition is done unsigned so that it wraps: the largest int32 plus one becomes the
  // smallest instead of overflowing.
  return std::int32_t(std::uint32_t(value) + std::uint32_t(direction));
}

template <class Value>
Value Change(Value value, const TFault& fault) {
  // The type of value picks the MoveUlp overload. Precision 64 or 53 therefore makes a difference
  // only for a long double result; an integer moves by one in both cases.
  switch (fault.Change) {
    case TChange::Flip:
      FlipBits(value, fault.Bit, fault.Pattern);
      return value;
    case TChange::PlusUlp:
      return MoveUlp(value, +1, 64);
    case TChange::MinusUlp:
      return MoveUlp(value, -1, 64);
    case TChange::PlusDoubleUlp:
      return MoveUlp(value, +1, 53);
    case TChange::MinusDoubleUlp:
      return MoveUlp(value, -1, 53);
  }
  return value;
}

// The 10 leading bits of a divisor below its leading one.
unsigned TopTen(long double divisor) {
  std::uint64_t significand;
  std::memcpy(&significand, &divisor, sizeof significand);
  // The significand fills the low 8 bytes with its leading one at bit 63. The shift leaves 11 bits
  // and the mask drops the leading one: 1.5 has the significand 0xC000000000000000, which gives
  // 0x600 and then 0x200.
  return unsigned(significand >> 53) & 0x3FF;
}

unsigned TopTen(std::int32_t divisor) {
  const std::uint32_t magnitude =
      divisor < 0 ? 0u - std::uint32_t(divisor) : std::uint32_t(divisor);
  // Zero has no leading one, and __builtin_clz is undefined for it.
  if (magnitude == 0) return 0;
  const int lead = 31 - __builtin_clz(magnitude);
  // The leading one is brought to bit 10 from either side and then masked off. For 5 (binary 101)
  // lead is 2, so 5 << 8 is 0x500 and the result 0x100: the bits 01 after the leading one, filled
  // up with zeros.
  return unsigned(lead >= 10 ? magnitude >> (lead - 10) : magnitude << (10 - lead)) & 0x3FF;
}

int Exponent(long double value) {
  // The smallest int marks a value without a usable exponent; Recording::See skips it, so zeros,
  // infinities and NaNs do not distort the range.
  return value == 0 || !std::isfinite(value) ? std::numeric_limits<int>::min() : std::ilogb(value);
}

int Exponent(double value) {
  return Exponent(static_cast<long double>(value));
}

int Exponent(std::int32_t value) {
  const std::uint32_t magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
  // For an integer this is the length of its magnitude in bits: 1 gives 1 and 8 gives 4. Zero
  // gives 0 and, unlike a floating-point zero, does count in the range.
  return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// The two checks behind one face: the worker class, its pass and its operations.
struct FloatKind {
  using Worker = fCheck;
  using Value = double;
  using Header = TFloatHeader;
  using Operation = TFloatOperation;
  using Divisor = long double;
  template <class StopFn, class Injection>
  static TPassEnd Pass(Worker& w, StopFn stop, Injection&& injection) {
    TCheckArithmetic unit;  // a fresh unit: no flag of an earlier fault stays raised
    return FloatPass(w, stop, injection);
  }
  static TOperationKind KindOf(Operation op) {
    switch (op) {
      case Operation::XOverY:
      case Operation::YOverX:
      case Operation::POverQ:
      case Operation::OverA:
      case Operation::QOverB:
        return TOperationKind::Division;
      case Operation::AX:
      case Operation::BY:
        return TOperationKind::Multiplication;
      case Operation::Sum:
        return TOperationKind::Addition;
      case Operation::Difference:
      case Operation::MinusA:
        return TOperationKind::Subtraction;
      // Each operation not listed above counts as a rounding, so a new arithmetic operation needs
      // its own case here; Bits depends on this choice as well.
      default:
        return TOperationKind::Rounding;
    }
  }
  // A rounding leaves a 64-bit double, while the other operations leave an 80-bit x87 result.
  static unsigned Bits(Operation op) { return KindOf(op) == TOperationKind::Rounding ? 64 : 80; }
};

struct IntKind {
  using Worker = iCheck;
  using Value = std::int32_t;
  using Header = TIntHeader;
  using Operation = TIntOperation;
  using Divisor = std::int32_t;
  template <class StopFn, class Injection>
  static TPassEnd Pass(Worker& w, StopFn stop, Injection&& injection) {
    return IntPass(w, stop, injection);
  }
  static TOperationKind KindOf(Operation op) {
    switch (op) {
      case Operation::XOverY:
      case Operation::YOverX:
      case Operation::OverA:
      case Operation::QOverP:
        return TOperationKind::Division;
      case Operation::YB:
      case Operation::PQ:
        return TOperationKind::Multiplication;
      case Operation::Sum:
        return TOperationKind::Addition;
      // The operations not listed above count as subtractions, so an added operation of another
      // kind needs a case.
      default:
        return TOperationKind::Subtraction;
    }
  }
  static unsigned Bits(Operation) { return 32; }
};

// The bits of a result, low and high words (an x87 result's sign and exponent in the high).
template <class Value>
std::array<std::uint64_t, 2> Words(const Value& value) {
  std::array<std::uint64_t, 2> words{};
  // Only the bytes that carry the value are copied. The padding of a long double stays out and the
  // rest of the words stays zero, so equal values give equal words.
  std::memcpy(words.data(), &value, std::min<std::size_t>(Width<Value>() / 8, sizeof words));
  return words;
}

// A divisor as a key that sorts and compares by its bits.
template <class Value>
auto DivisorKey(const Value& divisor) {
  if constexpr (sizeof(Value) <= 4) {
    return std::uint32_t(divisor);
  } else {
    const auto words = Words(divisor);
    // The first part is the significand, the second the sign and exponent. The order is by bits
    // and not by numeric value, which is enough for sorting and removing duplicates.
    return std::pair<std::uint64_t, std::uint16_t>(words[0], std::uint16_t(words[1]));
  }
}

// Records the state before every iteration of a healthy pass, and what its operations see.
template <class Kind>
struct Recording {
  using Value = typename Kind::Value;
  using Key = decltype(DivisorKey(typename Kind::Divisor()));
  std::vector<Value>& states;
  TCoverage& coverage;
  std::vector<Key>& divisors;
  // Per kind, the result bits seen at 1 and at 0 (low and high words).
  std::array<std::array<std::uint64_t, 2>, OperationKinds> one{}, zero{};

  static constexpr std::uint32_t FirstIteration() { return 0; }
  void Resume(Value&, Value&) {}
  void State(Value& x, Value& y) {
    // Iteration i leaves x at index 2 * i and y at 2 * i + 1; Striking relies on this layout to
    // resume and to compare.
    states.push_back(x);
    states.push_back(y);
    See(x);
    See(y);
  }
  void Results(Value&, Value&) {}
  template <class Operation, class Number>
  Number Result(Operation op, Number result) {
    const unsigned kind = unsigned(Kind::KindOf(op));
    const auto words = Words(result);
    for (int w = 0; w < 2; ++w) {
      one[kind][w] |= words[w];
      // The complement collects the bits that were 0 at least once. A bit found in both masks took
      // both values during the pass, so sticking it either way would have changed some result.
      zero[kind][w] |= ~words[w];
    }
    ++coverage.Results[kind];
    See(result);
    return result;
  }
  template <class Operation, class Number>
  Number Quotient(Operation op, Number quotient, Number divisor) {
    ++coverage.TopTen[TopTen(divisor)];
    divisors.push_back(DivisorKey(divisor));
    See(divisor);
    // The quotient goes on through Result, so a division is also counted and has its bits recorded
    // like any other operation.
    return Result(op, quotient);
  }
  template <class Number>
  void See(Number value) {
    const int e = Exponent(value);
    if (e == std::numeric_limits<int>::min()) return;
    coverage.MinExponent = std::min(coverage.MinExponent, e);
    coverage.MaxExponent = std::max(coverage.MaxExponent, e);
  }
  // Moves the bits seen into the coverage, each kind up to its results' width.
  void Finish() {
    for (unsigned k = 0; k < OperationKinds; ++k)
      for (unsigned bit = 0; bit < 80; ++bit) {
        coverage.SeenOne[k][bit] = (one[k][bit / 64] >> (bit % 64)) & 1;
        coverage.SeenZero[k][bit] = (zero[k][bit / 64] >> (bit % 64)) & 1;
      }
  }
};

// Begins the pass at the fault's iteration from the healthy state there, strikes there, and
// counts the iterations begun. Notices when the state has become the healthy one again: the
// rest of the pass is then the healthy pass, and the fault is missed.
template <class Value>
struct Striking {
  const TFault& fault;
  const Value* resume;  // x and y before the fault's iteration, then before each later one
  std::uint32_t begun = 0;
  bool vanished = false;

  // RunPass then skips the healthy iterations before the fault and sets its cursor to match. For
  // iteration 0 it does not call Resume, as the start values are already the healthy state.
  std::uint32_t FirstIteration() const { return fault.Iteration; }
  void Resume(Value& x, Value& y) {
    x = resume[0];
    y = resume[1];
  }
  void State(Value& x, Value& y) {
    // The first call is the fault's own iteration and strikes below; later calls only compare.
    // With a fault at iteration 5, resume points at state 5, and the second call has begun = 2 and
    // looks at state 6.
    if (begun++ != 0) {
      const Value* healthy = resume + 2 * std::size_t(begun - 1);
      // The comparison is by bits, so +0 and -0 count as different states even though Compare
      // would accept them as equal.
      vanished =
          std::memcmp(&x, healthy, sizeof x) == 0 && std::memcmp(&y, healthy + 1, sizeof y) == 0;
      return;
    }
    if (fault.Target == TFaultTarget::X) x = Change(x, fault);
    if (fault.Target == TFaultTarget::Y) y = Change(y, fault);
  }
  void Results(Value& p, Value& q) {
    // State has already counted the current iteration, so 1 means the one that is struck; the
    // fault is transient and later results pass unchanged.
    if (begun != 1) return;
    if (fault.Target == TFaultTarget::P) p = Change(p, fault);
    if (fault.Target == TFaultTarget::Q) q = Change(q, fault);
  }
  template <class Operation, class Number>
  Number Result(Operation op, Number result) {
    if (begun == 1 && fault.Target == TFaultTarget::Operation && unsigned(op) == fault.Operation)
      return Change(result, fault);
    return result;
  }
  template <class Operation, class Number>
  Number Quotient(Operation op, Number quotient, Number) {
    return Result(op, quotient);
  }
};

// A fault that lasts the whole pass, from its first iteration: one result bit of every
// operation of a kind stuck, or the divider's defect for one divisor pattern.
template <class Kind>
struct Lasting {
  using Value = typename Kind::Value;
  // KindOf does not return Count for any operation, so this default leaves all results alone when
  // only the divider is defective.
  TOperationKind kind = TOperationKind::Count;  // stuck-at: the kind, else Count
  unsigned bit = 0;
  bool one = false;
  unsigned topBits = 0;  // divider defect: the pattern's length, else 0
  unsigned pattern = 0;
  std::uint32_t begun = 0;

  static constexpr std::uint32_t FirstIteration() { return 0; }
  void Resume(Value&, Value&) {}
  void State(Value&, Value&) { ++begun; }
  void Results(Value&, Value&) {}
  template <class Operation, class Number>
  Number Result(Operation op, Number result) {
    if (Kind::KindOf(op) == kind) SetBit(result, bit, one);
    return result;
  }
  template <class Operation, class Number>
  Number Quotient(Operation op, Number quotient, Number divisor) {
    // The topBits test turns the defect off for stuck-at runs. With topBits 3, a divisor of 1.5
    // has TopTen 0x200, and 0x200 >> 7 is 4, so it triggers pattern 4.
    if (topBits && TopTen(divisor) >> (10 - topBits) == pattern) quotient = Lower(quotient);
    return Result(op, quotient);
  }
  // A defective quotient is one double ulp too low, large enough not to be confined to the extra
  // bits of the x87 format.
  static long double Lower(long double q) { return MoveUlp(q, -1, 53); }
  static std::int32_t Lower(std::int32_t q) { return MoveUlp(q, -1, 0); }
};

template <class Kind>
class Injector : public TInjector {
 public:
  using Value = typename Kind::Value;
  using Operation = typename Kind::Operation;

  Injector(const typename Kind::Header& header, std::vector<Value> table)
      : m_table(std::move(table)) {
    m_worker.Iterations = header.Iterations;
    m_worker.Stride = header.Stride;
    m_worker.SeedA = header.SeedA;
    m_worker.SeedB = header.SeedB;
    const std::uint64_t compared =
        header.Stride ? ComparedPairs(header.Iterations, header.Stride) : 0;
    // Without a comparison, or with a table too short for the pass, the injector stays unhealthy,
    // and the fault methods return before running anything.
    if (compared == 0 || m_table.size() < 2 * compared) return;
    // The worker reads the table through this pointer, so m_table must not be resized or replaced
    // afterwards.
    m_worker.Reference = m_table.data();
    // With 3 compared pairs and Stride 4 the comparisons fall on iterations 0, 4 and 8, so this
    // gives 8. A fault after that iteration would meet no comparison.
    m_lastCompared = std::uint32_t((compared - 1) * header.Stride);
    m_states.reserve(2 * std::size_t(header.Iterations));
    // The limits start crossed over, so the first exponent seen sets both.
    m_coverage.MinExponent = std::numeric_limits<int>::max();
    m_coverage.MaxExponent = std::numeric_limits<int>::min();
    std::vector<typename Recording<Kind>::Key> divisors;
    Recording<Kind> recording{m_states, m_coverage, divisors};
    const TPassEnd end = Kind::Pass(
        m_worker, [] { return false; }, recording);
    recording.Finish();
    // A completed pass may still have counted mismatches, so both conditions are needed before a
    // later error can be blamed on an injected fault.
    m_healthy = end == TPassEnd::Completed && m_worker.Errors == 0;
    m_coverage.Iterations = header.Iterations;
    m_coverage.Divisions = divisors.size();
    std::sort(divisors.begin(), divisors.end());
    m_coverage.DistinctDivisors =
        std::uint64_t(std::unique(divisors.begin(), divisors.end()) - divisors.begin());
    const TOrbit orbit = Orbit(header);
    m_coverage.DistinctStates = orbit.DistinctStates;
    m_coverage.Period = orbit.Period;
  }

  bool Healthy() const override { return m_healthy; }
  std::uint32_t LastCompared() const override { return m_lastCompared; }
  unsigned Bits() const override { return 8 * sizeof(Value); }
  unsigned Operations() const override { return unsigned(Operation::Count); }
  unsigned OperationBits(unsigned op) const override { return Kind::Bits(Operation(op)); }
  TOperationKind KindOf(unsigned op) const override { return Kind::KindOf(Operation(op)); }
  const TCoverage& Coverage() const override { return m_coverage; }

  TFaultResult Inject(const TFault& fault) override {
    if (!m_healthy || fault.Iteration >= m_worker.Iterations) return {};
    // The pointer leads to the recorded x and y of the fault's iteration; m_states must stay
    // unchanged while the pass runs.
    Striking<Value> strike{fault, &m_states[2 * std::size_t(fault.Iteration)]};
    // The worker's own stop poll ends the pass at the first error counted, or once the
    // state is the healthy one again.
    return Run(strike, [&strike] { return strike.vanished; });
  }

  TFaultResult StuckAt(TOperationKind kind, unsigned bit, bool one) override {
    const unsigned k = unsigned(kind);
    if (!m_healthy || k >= OperationKinds || bit >= 80) return {TFaultOutcome::NoEffect, 0};
    // Sticking a bit at 1 matters only if the healthy pass produced it at 0 somewhere, and the
    // reverse, hence the crossed choice. Otherwise the run would repeat the healthy pass, and it
    // is reported as NoEffect without running.
    if (!(one ? m_coverage.SeenZero[k] : m_coverage.SeenOne[k]).test(bit))
      return {TFaultOutcome::NoEffect, 0};
    Lasting<Kind> lasting;
    lasting.kind = kind;
    lasting.bit = bit;
    lasting.one = one;
    return Run(lasting, [] { return false; });
  }

  TFaultResult DividerDefect(unsigned topBits, unsigned pattern) override {
    // The last condition rejects a pattern that does not fit into topBits bits.
    if (!m_healthy || topBits == 0 || topBits > 10 || pattern >> topBits)
      return {TFaultOutcome::NoEffect, 0};
    // If no divisor of the healthy pass has the pattern, the defect would never act, so there is
    // nothing to run.
    if (m_coverage.PatternHits(topBits)[pattern] == 0) return {TFaultOutcome::NoEffect, 0};
    Lasting<Kind> lasting;
    lasting.topBits = topBits;
    lasting.pattern = pattern;
    return Run(lasting, [] { return false; });
  }

 private:
  // Runs the worker's pass with `injection`, ended at the first error or when `done` says.
  template <class Injection, class DoneFn>
  TFaultResult Run(Injection& injection, DoneFn done) {
    // The worker is shared by all runs, and an error left from the previous one would stop this
    // pass after its first iteration.
    m_worker.Errors = 0;
    const TPassEnd end = Kind::Pass(
        m_worker,
        [this, &done] { return m_worker.Errors.load(std::memory_order_relaxed) != 0 || done(); },
        injection);
    // Latency is the number of iterations begun after the first affected one: 0 if the fault is
    // caught in its own iteration. A lasting fault is counted from the start of the pass.
    const std::uint32_t latency = injection.begun ? injection.begun - 1 : 0;
    // This test comes first because a pass can count a mismatch in p and then fault on a NaN in q;
    // such a pass is reported as a fault.
    if (end == TPassEnd::Faulted) return {TFaultOutcome::Fault, latency};
    if (m_worker.Errors != 0) return {TFaultOutcome::Mismatch, latency};
    return {};
  }

  typename Kind::Worker m_worker{true};  // never resumed: its pass runs on the caller
  std::vector<Value> m_table;
  std::vector<Value> m_states;  // x and y before each iteration of a healthy pass
  TCoverage m_coverage;
  std::uint32_t m_lastCompared = 0;
  bool m_healthy = false;
};

// Brent's cycle finding on the states before each iteration, s(0) the start: stops after a
// few times `iterations` steps, which suffice to find any repeat within them.
template <class Value, class Step>
TOrbit BrentOrbit(Value start, std::uint32_t iterations, Step step) {
  struct State {
    Value x, y;
    bool operator==(const State& o) const {
      return std::memcmp(&x, &o.x, sizeof x) == 0 && std::memcmp(&y, &o.y, sizeof y) == 0;
    }
  };
  // When no state repeats within the pass, all its iterations count as distinct and the period is
  // 0.
  const TOrbit none{iterations, 0};
  const State first{start, start};
  State tortoise = first, hare = first;
  if (!step(hare.x, hare.y)) return none;
  const std::uint64_t cap = 4 * std::uint64_t(iterations) + 4;
  std::uint64_t power = 1, period = 1, steps = 1;
  while (!(tortoise == hare)) {
    if (steps++ >= cap) return none;
    // The tortoise jumps to the hare after 1, 2, 4 and so on steps. Once it stands on the cycle
    // and power is at least the cycle's length, the hare returns to it after exactly one period.
    if (power == period) {
      tortoise = hare;
      power *= 2;
      period = 0;
    }
    if (!step(hare.x, hare.y)) return none;  // a fault: no cycle reaches it
    ++period;
  }
  tortoise = hare = first;
  // Results of step are ignored from here on, since the first search already went through these
  // states without a fault.
  for (std::uint64_t i = 0; i < period; ++i) step(hare.x, hare.y);
  std::uint64_t repeat = period;
  // With the hare one period ahead, the two meet where the cycle begins. Repeat then equals the
  // steps before the cycle plus the period, which is the number of distinct states: 2 steps before
  // a cycle of 3 give 5.
  while (!(tortoise == hare) && repeat < iterations) {
    step(tortoise.x, tortoise.y);
    step(hare.x, hare.y);
    ++repeat;
  }
  if (repeat >= iterations) return none;
  return {std::uint32_t(repeat), std::uint32_t(period)};
}

// A number uniform in [0, n), the same on every platform for the same generator state.
std::uint64_t Below(std::mt19937_64& random, std::uint64_t n) {
  // The high half of the 128-bit product scales the draw to the range: for n = 4 it is the draw's
  // top two bits. An n of 0 gives 0.
  return std::uint64_t((unsigned __int128)random() * n >> 64);
}

}  // namespace

const char* KindName(TOperationKind kind) {
  switch (kind) {
    case TOperationKind::Division:
      return "division";
    case TOperationKind::Multiplication:
      return "multiplication";
    case TOperationKind::Addition:
      return "addition";
    case TOperationKind::Subtraction:
      return "subtraction";
    case TOperationKind::Rounding:
      return "rounding to double";
    case TOperationKind::Count:
      break;
  }
  return "any operation";
}

TOrbit Orbit(const TFloatHeader& header) {
  // The unit object has to live through the whole search, because the steps run while it exists.
  TCheckArithmetic unit;
  return BrentOrbit(FloatStart, header.Iterations, [&header](double& x, double& y) {
    double p, q;
    FloatStep(x, y, header.SeedA, header.SeedB, p, q);
    return true;
  });
}

TOrbit Orbit(const TIntHeader& header) {
  return BrentOrbit(IntStart, header.Iterations, [&header](std::int32_t& x, std::int32_t& y) {
    std::int32_t p, q;
    return IntStep(x, y, header.SeedA, header.SeedB, p, q);
  });
}

std::vector<std::uint32_t> TCoverage::PatternHits(unsigned topBits) const {
  topBits = std::min(topBits, 10u);
  std::vector<std::uint32_t> hits(std::size_t(1) << topBits);
  // Each count moves to the bucket of its leading bits: with topBits 3, the entries 512 to 639 all
  // go to bucket 4. With topBits 0 a single bucket takes everything.
  for (unsigned p = 0; p < TopTen.size(); ++p) hits[p >> (10 - topBits)] += TopTen[p];
  return hits;
}

void TDetectionPower::Add(const TFaultResult& result) {
  ++Faults;
  // This is read before the switch raises a counter, because it weighs the old mean.
  const double detected = double(Counted());
  switch (result.Outcome) {
    case TFaultOutcome::Mismatch:
      ++Mismatches;
      break;
    case TFaultOutcome::Fault:
      ++PassFaults;
      break;
    case TFaultOutcome::Missed:
      ++Missed;
      return;
    case TFaultOutcome::NoEffect:
      ++NoEffect;
      return;
  }
  // Only detected faults get here. A mean of 4 over 2 faults and a new latency of 10 give (8 + 10)
  // / 3 = 6.
  MeanLatency = (MeanLatency * detected + result.Latency) / (detected + 1);
}

std::unique_ptr<TInjector> MakeInjector(const TFloatHeader& header, std::vector<double> table) {
  return std::make_unique<Injector<FloatKind>>(header, std::move(table));
}

std::unique_ptr<TInjector> MakeInjector(const TIntHeader& header, std::vector<std::int32_t> table) {
  return std::make_unique<Injector<IntKind>>(header, std::move(table));
}

TDetectionPower MeasureDetection(TInjector& injector, std::uint64_t faults, std::uint64_t seed,
                                 unsigned lowBits, TFaultModel model, TOperationKind kind) {
  TDetectionPower power;
  // Faults are drawn from the iterations before the last comparison, so a pass that compares only
  // at iteration 0 leaves none to draw from.
  if (!injector.Healthy() || injector.LastCompared() == 0) return power;
  std::vector<unsigned> operations;
  for (unsigned op = 0; op < injector.Operations(); ++op)
    if (kind == TOperationKind::Count || injector.KindOf(op) == kind) operations.push_back(op);
  const bool onOperation = model == TFaultModel::OperationBit || model == TFaultModel::Ulp ||
                           model == TFaultModel::DoubleUlp;
  if (onOperation && operations.empty()) return power;
  // The order of the draws below (iteration, then target or operation, then bit or direction) is
  // part of the result: changing it gives other faults for the same seed.
  std::mt19937_64 random(seed);
  for (std::uint64_t n = 0; n < faults; ++n) {
    TFault fault;
    fault.Iteration = std::uint32_t(Below(random, injector.LastCompared()));
    unsigned width = injector.Bits();
    if (onOperation) {
      fault.Target = TFaultTarget::Operation;
      fault.Operation = operations[Below(random, operations.size())];
      width = injector.OperationBits(fault.Operation);
    } else {
      // The numbers 0 to 3 are cast directly, so this depends on the numbering of TFaultTarget.
      fault.Target = TFaultTarget(Below(random, 4));
    }
    // A lowBits of 0 allows the whole width; otherwise only the lowest bits are struck. The ulp
    // models do not use it.
    const unsigned bits = lowBits ? std::min(lowBits, width) : width;
    switch (model) {
      case TFaultModel::SingleBit:
      case TFaultModel::OperationBit:
        fault.Bit = unsigned(Below(random, bits));
        break;
      case TFaultModel::AdjacentBits:
        // The start stays one below the top so that the second bit fits: 0 to 30 for 32 bits.
        fault.Bit = unsigned(Below(random, bits > 1 ? bits - 1 : 1));
        fault.Pattern = 3;
        break;
      case TFaultModel::Burst:
        fault.Bit = unsigned(Below(random, bits > 3 ? bits - 3 : 1));
        fault.Pattern = 0xF;
        break;
      case TFaultModel::TwoBits: {
        // Drawing b from one value fewer and moving it up past a avoids a retry. With a = 5 and b
        // = 2 the lower bit is 2 and the pattern 1 | 8 = 9. This model strikes only stored values
        // of at most 64 bits, so the shift stays below 64.
        const unsigned a = unsigned(Below(random, bits)), b = unsigned(Below(random, bits - 1));
        const unsigned high = b >= a ? b + 1 : b;  // a different bit, uniform
        fault.Bit = std::min(a, high);
        fault.Pattern = 1 | std::uint64_t(1) << (std::max(a, high) - fault.Bit);
        break;
      }
      case TFaultModel::Ulp:
        fault.Change = Below(random, 2) ? TChange::PlusUlp : TChange::MinusUlp;
        break;
      case TFaultModel::DoubleUlp:
        fault.Change = Below(random, 2) ? TChange::PlusDoubleUlp : TChange::MinusDoubleUlp;
        break;
    }
    power.Add(injector.Inject(fault));
  }
  return power;
}

TStuckAtPower MeasureStuckAt(TInjector& injector, TOperationKind kind) {
  TStuckAtPower result;
  unsigned width = 0;
  for (unsigned op = 0; op < injector.Operations(); ++op)
    if (injector.KindOf(op) == kind) width = std::max(width, injector.OperationBits(op));
  for (unsigned bit = 0; bit < width; ++bit)
    for (bool one : {false, true}) {
      const TFaultResult r = injector.StuckAt(kind, bit, one);
      result.Power.Add(r);
      if (r.Outcome == TFaultOutcome::Missed) result.Missed.push_back({bit, one});
      if (r.Outcome == TFaultOutcome::NoEffect) result.NoEffect.push_back({bit, one});
    }
  return result;
}

TDividerPower MeasureDividerDefect(TInjector& injector, unsigned topBits) {
  TDividerPower result;
  topBits = std::min(topBits, 10u);
  const std::vector<std::uint32_t> hits = injector.Coverage().PatternHits(topBits);
  result.Patterns = unsigned(hits.size());
  // Patterns that no divisor has are included, so MinHits is 0 as soon as one of them is never
  // triggered.
  result.MinHits = hits.empty() ? 0 : *std::min_element(hits.begin(), hits.end());
  for (unsigned pattern = 0; pattern < hits.size(); ++pattern) {
    if (hits[pattern] == 0) continue;
    ++result.Triggered;
    const TFaultOutcome o = injector.DividerDefect(topBits, pattern).Outcome;
    if (o == TFaultOutcome::Mismatch || o == TFaultOutcome::Fault) ++result.Caught;
  }
  return result;
}
