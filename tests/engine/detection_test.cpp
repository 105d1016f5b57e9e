// The detection benchmark's injection: a fault lands where it says, the worker's pass runs on
// from there and the outcome and latency are those of a whole pass run by hand with the same
// bit flipped.
#include "engine/Detection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Support.h"
#include "engine/Check.h"
#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"

namespace {

template <class Value>
void Flip(Value& v, unsigned bit) {
  if constexpr (sizeof(Value) == 8) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    b ^= std::uint64_t(1) << bit;
    std::memcpy(&v, &b, 8);
  } else {
    v = Value(std::uint32_t(v) ^ (std::uint32_t(1) << bit));
  }
}

// The whole pass, written out plainly from iteration 0, with `fault` applied: the first
// iteration whose comparison differs (Mismatch) or that faults (Fault), or Missed. A step
// that returns false faults at once; a fault that `pending` reports (the x87 unit's sticky
// flags) is seen at the next compared iteration or at the pass's last.
template <class Value, class Header, class Step, class Pending>
TFaultResult ByHand(const Header& h, const std::vector<Value>& table, const TFault& fault,
                    Step step, Pending pending) {
  Value x = Value(sizeof(Value) == 8 ? FloatStart : IntStart), y = x, p{}, q{};
  for (std::uint32_t i = 0; i < h.Iterations; ++i) {
    if (i == fault.Iteration && fault.Target == TFaultTarget::X) Flip(x, fault.Bit);
    if (i == fault.Iteration && fault.Target == TFaultTarget::Y) Flip(y, fault.Bit);
    const bool ok = step(x, y, h.SeedA, h.SeedB, p, q, i == fault.Iteration ? &fault : nullptr);
    if (!ok) return {TFaultOutcome::Fault, i - fault.Iteration};
    if ((i % h.Stride == 0 || i + 1 == h.Iterations) && pending(x, y))
      return {TFaultOutcome::Fault, i - fault.Iteration};
    if (i % h.Stride == 0) {
      const Value ep = table[2 * (i / h.Stride)], eq = table[2 * (i / h.Stride) + 1];
      if (ep != ep || eq != eq || p != p || q != q)
        return {TFaultOutcome::Fault, i - fault.Iteration};
      if (ep != p || eq != q) return {TFaultOutcome::Mismatch, i - fault.Iteration};
    }
  }
  return {};
}

// A step that flips p or q right after they are computed.
template <class Value>
struct FlipResults : TNoInjection {
  const TFault* fault;
  static constexpr std::uint32_t FirstIteration() { return 0; }
  void Resume(Value&, Value&) {}
  void State(Value&, Value&) {}
  void Results(Value& p, Value& q) {
    if (fault && fault->Target == TFaultTarget::P) Flip(p, fault->Bit);
    if (fault && fault->Target == TFaultTarget::Q) Flip(q, fault->Bit);
  }
};

bool FloatByHandStep(double& x, double& y, double A, double B, double& p, double& q,
                     const TFault* f) {
  FloatStep(x, y, A, B, p, q, FlipResults<double>{{}, f});
  return true;
}

bool FloatByHandPending(const double& x, const double& y) {
  return FloatFaults(x, y) != 0;
}

bool IntByHandStep(std::int32_t& x, std::int32_t& y, std::int32_t A, std::int32_t B,
                   std::int32_t& p, std::int32_t& q, const TFault* f) {
  return IntStep(x, y, A, B, p, q, FlipResults<std::int32_t>{{}, f});
}

std::vector<TFault> Faults(unsigned bits) {
  std::vector<TFault> faults;
  // At, just before and just after compared iterations (stride 7), in every target, at the
  // lowest bit, a middle one, the top exponent or magnitude bit and the sign.
  for (std::uint32_t i : {0u, 1u, 6u, 7u, 8u, 20u, 21u, 55u})
    for (TFaultTarget t : {TFaultTarget::X, TFaultTarget::Y, TFaultTarget::P, TFaultTarget::Q})
      for (unsigned bit : {0u, bits / 2, bits - 2, bits - 1}) faults.push_back({i, t, bit});
  return faults;
}

const char* Name(TFaultOutcome o) {
  return o == TFaultOutcome::Mismatch ? "mismatch" : o == TFaultOutcome::Fault ? "fault" : "missed";
}

TEST(Detection, EveryInjectedFaultEndsAsTheWholePassRunByHandSays) {
  const TFloatHeader fh{64, 7, -1.7, 2.3};
  const TIntHeader ih{64, 7, 1009, -2003};
  auto floats = FloatTable(fh);
  auto ints = IntTable(ih);
  auto fi = MakeInjector(fh, floats);
  auto ii = MakeInjector(ih, ints);
  ASSERT_TRUE(fi->Healthy() && ii->Healthy());
  EXPECT_EQ(fi->LastCompared(), 63u);
  EXPECT_EQ(fi->Bits(), 64u);
  EXPECT_EQ(ii->Bits(), 32u);
  int outcomes[3] = {};
  for (const TFault& f : Faults(64)) {
    TCheckArithmetic unit;
    const TFaultResult expected = ByHand(fh, floats, f, FloatByHandStep, FloatByHandPending);
    const TFaultResult got = fi->Inject(f);
    EXPECT_EQ(Name(got.Outcome), Name(expected.Outcome))
        << "float " << f.Iteration << " " << int(f.Target) << " " << f.Bit;
    EXPECT_EQ(got.Latency, expected.Latency);
    ++outcomes[int(got.Outcome)];
  }
  for (const TFault& f : Faults(32)) {
    const TFaultResult expected = ByHand(ih, ints, f, IntByHandStep, NoPendingFault<std::int32_t>);
    const TFaultResult got = ii->Inject(f);
    EXPECT_EQ(Name(got.Outcome), Name(expected.Outcome))
        << "int " << f.Iteration << " " << int(f.Target) << " " << f.Bit;
    EXPECT_EQ(got.Latency, expected.Latency);
    ++outcomes[int(got.Outcome)];
  }
  // The cases reach more than one outcome, or the comparison above shows little.
  EXPECT_GT(outcomes[int(TFaultOutcome::Mismatch)], 0);
}

TEST(Detection, AFaultInAComparedResultIsSeenAtOnce) {
  const TFloatHeader fh{64, 7, -1.7, 2.3};
  auto fi = MakeInjector(fh, FloatTable(fh));
  const TFaultResult r = fi->Inject({14, TFaultTarget::P, 63});
  EXPECT_EQ(r.Outcome, TFaultOutcome::Mismatch);
  EXPECT_EQ(r.Latency, 0u);
  // Seed A -32: p is 32 at iteration 0; its bit 5 flipped makes it 0, a zero divisor.
  const TIntHeader ih{64, 7, -32, -30};
  auto ii = MakeInjector(ih, IntTable(ih));
  ASSERT_TRUE(ii->Healthy());
  const TFaultResult z = ii->Inject({0, TFaultTarget::P, 5});
  EXPECT_EQ(z.Outcome, TFaultOutcome::Fault);
  EXPECT_EQ(z.Latency, 0u);
}

TEST(Detection, ATableThatDoesNotMatchItsHeaderMeasuresNothing) {
  const TFloatHeader fh{64, 7, -1.7, 2.3};
  auto table = FloatTable(fh);
  table[4] += 1;
  auto fi = MakeInjector(fh, table);
  EXPECT_FALSE(fi->Healthy());
  EXPECT_EQ(MeasureDetection(*fi, 100, 1).Faults, 0u);
}

TEST(Detection, TheSameSeedGivesTheSameFigures) {
  const TIntHeader ih{2000, 50, 1009, -2003};
  auto ii = MakeInjector(ih, IntTable(ih));
  const TDetectionPower a = MeasureDetection(*ii, 300, 7), b = MeasureDetection(*ii, 300, 7);
  EXPECT_EQ(a.Faults, 300u);
  EXPECT_EQ(a.Mismatches + a.PassFaults + a.Missed, 300u);
  EXPECT_EQ(a.Mismatches, b.Mismatches);
  EXPECT_EQ(a.PassFaults, b.PassFaults);
  EXPECT_EQ(a.MeanLatency, b.MeanLatency);
}

}  // namespace
