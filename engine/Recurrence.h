#pragma once
// One iteration of each check's recurrence: small pure functions shared by the workers,
// the reference data generator and the benchmarks, so all three compute the same thing.
#include <cstdint>

// Where a computing fault can strike a pass, for measuring how many faults the checks
// catch: the state (x, y) as an iteration reads it, and the iteration's results (p, q) as
// computed, before they feed the new state and the comparison; and where the pass begins.
// The workers use TNoInjection, whose calls do nothing and vanish at compile time; the
// detection benchmark passes its own type with the same members.
struct TNoInjection {
  // The iteration a pass begins at, and the state there (iteration 0: the start values).
  static constexpr std::uint32_t FirstIteration() { return 0; }
  template <class Value>
  void Resume(Value&, Value&) {}
  template <class Value>
  void State(Value&, Value&) {}
  template <class Value>
  void Results(Value&, Value&) {}
};

// The floating-point state starts at the double nearest 0.1.
constexpr double FloatStart = 0.1;

// Updates the state (x, y) with parameters (A, B) and gives the iteration's results p, q.
// Each operation runs on the x87 unit (long double) with a 64-bit significand; each
// result is rounded to a double when stored. The thread must have run PrepareFloatUnit;
// faults show only in the unit's flags (FloatFaults).
template <class Injection = TNoInjection>
inline void FloatStep(double& x, double& y, double A, double B, double& p, double& q,
                      Injection&& injection = Injection()) {
  injection.State(x, y);
  const long double ex = x, ey = y, eA = A, eB = B;
  p = double((ex / ey - ey / ex) - eA);
  q = double(eA * ex + eB * ey);
  injection.Results(p, q);
  x = double(static_cast<long double>(p) / q / eA);
  y = double(static_cast<long double>(q) / eB);
}

// The integer state starts at 1000.
constexpr std::int32_t IntStart = 1000;

namespace recurrence_detail {
// Two's-complement arithmetic on 32 bits: wraps around, never undefined.
inline std::int32_t Add(std::int32_t a, std::int32_t b) {
  return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}
inline std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}
inline std::int32_t Mul(std::int32_t a, std::int32_t b) {
  return std::int32_t(std::uint32_t(a) * std::uint32_t(b));
}
// False where the processor's signed division faults: a zero divisor, or -2^31 / -1.
inline bool Divides(std::int32_t n, std::int32_t d) {
  return d != 0 && (d != -1 || n != INT32_MIN);
}
}  // namespace recurrence_detail

// Updates the state (x, y) with parameters (A, B) and gives the iteration's results p, q.
// Division truncates toward zero. Returns false, and the state is then meaningless, where
// one of its divisions would fault (divisors y and x, then A and p).
template <class Injection = TNoInjection>
inline bool IntStep(std::int32_t& x, std::int32_t& y, std::int32_t A, std::int32_t B,
                    std::int32_t& p, std::int32_t& q, Injection&& injection = Injection()) {
  using namespace recurrence_detail;
  injection.State(x, y);
  if (!Divides(x, y) || !Divides(y, x)) return false;
  p = Sub(Sub(x / y, y / x), A);
  q = Add(x, Mul(y, B));
  injection.Results(p, q);
  const std::int32_t pq = Mul(p, q);
  if (!Divides(pq, A) || !Divides(q, p)) return false;
  x = pq / A;
  y = Sub(q / p, B);
  return true;
}
