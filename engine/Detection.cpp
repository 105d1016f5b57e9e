#include "engine/Detection.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/FloatUnit.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"

namespace {

void Flip(double& value, unsigned bit) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits ^= std::uint64_t(1) << bit;
  std::memcpy(&value, &bits, sizeof bits);
}

void Flip(std::int32_t& value, unsigned bit) {
  value = std::int32_t(std::uint32_t(value) ^ (std::uint32_t(1) << bit));
}

// Records the state before every iteration of a healthy pass.
template <class Value>
struct Recording {
  std::vector<Value>& states;
  static constexpr std::uint32_t FirstIteration() { return 0; }
  void Resume(Value&, Value&) {}
  void State(Value& x, Value& y) {
    states.push_back(x);
    states.push_back(y);
  }
  void Results(Value&, Value&) {}
};

// Begins the pass at the fault's iteration from the healthy state there, flips the bit
// there, and counts the iterations begun. Notices when the state has become the healthy one
// again: the rest of the pass is then the healthy pass, and the fault is missed.
template <class Value>
struct Striking {
  const TFault& fault;
  const Value* resume;  // x and y before the fault's iteration, then before each later one
  std::uint32_t begun = 0;
  bool vanished = false;

  std::uint32_t FirstIteration() const { return fault.Iteration; }
  void Resume(Value& x, Value& y) {
    x = resume[0];
    y = resume[1];
  }
  void State(Value& x, Value& y) {
    if (begun++ != 0) {
      const Value* healthy = resume + 2 * std::size_t(begun - 1);
      vanished =
          std::memcmp(&x, healthy, sizeof x) == 0 && std::memcmp(&y, healthy + 1, sizeof y) == 0;
      return;
    }
    if (fault.Target == TFaultTarget::X) Flip(x, fault.Bit);
    if (fault.Target == TFaultTarget::Y) Flip(y, fault.Bit);
  }
  void Results(Value& p, Value& q) {
    if (begun != 1) return;
    if (fault.Target == TFaultTarget::P) Flip(p, fault.Bit);
    if (fault.Target == TFaultTarget::Q) Flip(q, fault.Bit);
  }
};

// The two checks behind one face: the worker class and its pass.
struct FloatKind {
  using Worker = fCheck;
  using Value = double;
  using Header = TFloatHeader;
  template <class StopFn, class Injection>
  static TPassEnd Pass(Worker& w, StopFn stop, Injection&& injection) {
    TCheckArithmetic unit;  // a fresh unit: no flag of an earlier fault stays raised
    return FloatPass(w, stop, injection);
  }
};

struct IntKind {
  using Worker = iCheck;
  using Value = std::int32_t;
  using Header = TIntHeader;
  template <class StopFn, class Injection>
  static TPassEnd Pass(Worker& w, StopFn stop, Injection&& injection) {
    return IntPass(w, stop, injection);
  }
};

template <class Kind>
class Injector : public TInjector {
 public:
  using Value = typename Kind::Value;

  Injector(const typename Kind::Header& header, std::vector<Value> table)
      : m_table(std::move(table)) {
    m_worker.Iterations = header.Iterations;
    m_worker.Stride = header.Stride;
    m_worker.SeedA = header.SeedA;
    m_worker.SeedB = header.SeedB;
    const std::uint64_t compared =
        header.Stride ? ComparedPairs(header.Iterations, header.Stride) : 0;
    if (compared == 0 || m_table.size() < 2 * compared) return;
    m_worker.Reference = m_table.data();
    m_lastCompared = std::uint32_t((compared - 1) * header.Stride);
    m_states.reserve(2 * std::size_t(header.Iterations));
    const TPassEnd end = Kind::Pass(
        m_worker, [] { return false; }, Recording<Value>{m_states});
    m_healthy = end == TPassEnd::Completed && m_worker.Errors == 0;
  }

  bool Healthy() const override { return m_healthy; }
  std::uint32_t LastCompared() const override { return m_lastCompared; }
  unsigned Bits() const override { return 8 * sizeof(Value); }

  TFaultResult Inject(const TFault& fault) override {
    if (!m_healthy || fault.Iteration >= m_worker.Iterations) return {};
    m_worker.Errors = 0;
    Striking<Value> strike{fault, &m_states[2 * std::size_t(fault.Iteration)]};
    // The worker's own stop poll ends the pass at the first error counted.
    const TPassEnd end = Kind::Pass(
        m_worker, [this] { return m_worker.Errors.load(std::memory_order_relaxed) != 0; }, strike);
    const std::uint32_t latency = strike.begun ? strike.begun - 1 : 0;
    switch (end) {
      case TPassEnd::Faulted:
        return {TFaultOutcome::Fault, latency};
      case TPassEnd::Stopped:
        if (m_worker.Errors != 0) return {TFaultOutcome::Mismatch, latency};
        break;
      case TPassEnd::Completed:
        break;
    }
    return {};
  }

 private:
  typename Kind::Worker m_worker{true};  // never resumed: its pass runs on the caller
  std::vector<Value> m_table;
  std::vector<Value> m_states;  // x and y before each iteration of a healthy pass
  std::uint32_t m_lastCompared = 0;
  bool m_healthy = false;
};

// A number uniform in [0, n), the same on every platform for the same generator state.
std::uint64_t Below(std::mt19937_64& random, std::uint64_t n) {
  return std::uint64_t((unsigned __int128)random() * n >> 64);
}

}  // namespace

std::unique_ptr<TInjector> MakeInjector(const TFloatHeader& header, std::vector<double> table) {
  return std::make_unique<Injector<FloatKind>>(header, std::move(table));
}

std::unique_ptr<TInjector> MakeInjector(const TIntHeader& header, std::vector<std::int32_t> table) {
  return std::make_unique<Injector<IntKind>>(header, std::move(table));
}

TDetectionPower MeasureDetection(TInjector& injector, std::uint64_t faults, std::uint64_t seed,
                                 unsigned lowBits) {
  const unsigned bits = lowBits ? std::min(lowBits, injector.Bits()) : injector.Bits();
  TDetectionPower power;
  if (!injector.Healthy() || injector.LastCompared() == 0) return power;
  std::mt19937_64 random(seed);
  double latencySum = 0;
  for (std::uint64_t n = 0; n < faults; ++n) {
    TFault fault;
    fault.Iteration = std::uint32_t(Below(random, injector.LastCompared()));
    fault.Target = TFaultTarget(Below(random, 4));
    fault.Bit = unsigned(Below(random, bits));
    const TFaultResult result = injector.Inject(fault);
    ++power.Faults;
    switch (result.Outcome) {
      case TFaultOutcome::Mismatch:
        ++power.Mismatches;
        latencySum += result.Latency;
        break;
      case TFaultOutcome::Fault:
        ++power.PassFaults;
        latencySum += result.Latency;
        break;
      case TFaultOutcome::Missed:
        ++power.Missed;
        break;
    }
  }
  if (power.Counted()) power.MeanLatency = latencySum / double(power.Counted());
  return power;
}
