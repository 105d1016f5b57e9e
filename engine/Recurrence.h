#pragma once
// One iteration of each check's recurrence: small pure functions shared by the workers,
// the reference data generator and the benchmarks, so all three compute the same thing.
#include <cstdint>

// The operations of one iteration, each a place where a computing fault can strike. The
// floating-point ones run on the x87 unit (64-bit significand) except the four roundings of a
// stored result to a double.
enum class TFloatOperation : unsigned {
  XOverY,
  YOverX,
  Difference,
  MinusA,  // p = (x / y - y / x) - A
  AX,
  BY,
  Sum,  // q = A x + B y
  RoundP,
  RoundQ,  // p and q stored as doubles
  POverQ,
  OverA,
  QOverB,  // x = p / q / A, y = q / B
  RoundX,
  RoundY,  // x and y stored as doubles
  Count
};
enum class TIntOperation : unsigned {
  XOverY,
  YOverX,
  Difference,
  MinusA,  // p = (x / y - y / x) - A
  YB,
  Sum,  // q = x + y B
  PQ,
  OverA,  // x = p q / A
  QOverP,
  MinusB,  // y = q / p - B
  Count
};

// Where a computing fault can strike a pass, for measuring how many faults the checks
// catch: the state (x, y) as an iteration reads it, each operation's result (and a
// division's divisor), and the iteration's results (p, q) as computed, before they feed the
// new state and the comparison; and where the pass begins. The workers use TNoInjection,
// whose calls do nothing and vanish at compile time; the detection benchmark passes its own
// type with the same members.
struct TNoInjection {
  // The iteration a pass begins at, and the state there (iteration 0: the start values).
  static constexpr std::uint32_t FirstIteration() { return 0; }
  template <class Value>
  void Resume(Value&, Value&) {}
  template <class Value>
  void State(Value&, Value&) {}
  template <class Value>
  void Results(Value&, Value&) {}
  // The result of an operation, and of a division with its divisor, as the unit gives it.
  template <class Operation, class Value>
  static Value Result(Operation, Value result) {
    return result;
  }
  template <class Operation, class Value>
  static Value Quotient(Operation, Value quotient, Value) {
    return quotient;
  }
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
  using Op = TFloatOperation;
  injection.State(x, y);
  const long double ex = x, ey = y, eA = A, eB = B;
  const long double xy = injection.Quotient(Op::XOverY, ex / ey, ey);
  const long double yx = injection.Quotient(Op::YOverX, ey / ex, ex);
  const long double difference = injection.Result(Op::Difference, xy - yx);
  p = injection.Result(Op::RoundP, double(injection.Result(Op::MinusA, difference - eA)));
  const long double ax = injection.Result(Op::AX, eA * ex);
  const long double by = injection.Result(Op::BY, eB * ey);
  q = injection.Result(Op::RoundQ, double(injection.Result(Op::Sum, ax + by)));
  injection.Results(p, q);
  const long double ep = p, eq = q;
  const long double pq = injection.Quotient(Op::POverQ, ep / eq, eq);
  x = injection.Result(Op::RoundX, double(injection.Quotient(Op::OverA, pq / eA, eA)));
  y = injection.Result(Op::RoundY, double(injection.Quotient(Op::QOverB, eq / eB, eB)));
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
  using Op = TIntOperation;
  injection.State(x, y);
  if (!Divides(x, y) || !Divides(y, x)) return false;
  const std::int32_t xy = injection.Quotient(Op::XOverY, x / y, y);
  const std::int32_t yx = injection.Quotient(Op::YOverX, y / x, x);
  p = injection.Result(Op::MinusA, Sub(injection.Result(Op::Difference, Sub(xy, yx)), A));
  q = injection.Result(Op::Sum, Add(x, injection.Result(Op::YB, Mul(y, B))));
  injection.Results(p, q);
  const std::int32_t pq = injection.Result(Op::PQ, Mul(p, q));
  if (!Divides(pq, A) || !Divides(q, p)) return false;
  x = injection.Quotient(Op::OverA, pq / A, A);
  y = injection.Result(Op::MinusB, Sub(injection.Quotient(Op::QOverP, q / p, p), B));
  return true;
}
