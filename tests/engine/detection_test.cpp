// The detection benchmark's injection: a fault lands where it says, the worker's pass runs on
// from there and the outcome and latency are those of a whole pass run by hand with the same
// bit flipped.
#include "engine/Detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Support.h"
#include "engine/Check.h"
#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"
#include "tools/refgen/Choose.h"

namespace {

// Flips the bits `pattern` << `bit` that lie within the value.
template <class Value>
void Flip(Value& v, unsigned bit, std::uint64_t pattern) {
  const unsigned width = 8 * sizeof(Value);
  const std::uint64_t mask = bit < width ? pattern << bit : 0;
  if constexpr (sizeof(Value) == 8) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    b ^= mask;
    std::memcpy(&v, &b, 8);
  } else {
    v = Value(std::uint32_t(v) ^ std::uint32_t(mask));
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
    if (i == fault.Iteration && fault.Target == TFaultTarget::X) Flip(x, fault.Bit, fault.Pattern);
    if (i == fault.Iteration && fault.Target == TFaultTarget::Y) Flip(y, fault.Bit, fault.Pattern);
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
    if (fault && fault->Target == TFaultTarget::P) Flip(p, fault->Bit, fault->Pattern);
    if (fault && fault->Target == TFaultTarget::Q) Flip(q, fault->Bit, fault->Pattern);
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
  // lowest bit, a middle one, the top exponent or magnitude bit and the sign; one bit, two
  // adjacent ones, two apart and a burst of four (cut short at the top of the value).
  for (std::uint32_t i : {0u, 1u, 6u, 7u, 8u, 20u, 21u, 55u})
    for (TFaultTarget t : {TFaultTarget::X, TFaultTarget::Y, TFaultTarget::P, TFaultTarget::Q})
      for (unsigned bit : {0u, bits / 2, bits - 2, bits - 1})
        for (std::uint64_t pattern : {0x1u, 0x3u, 0x9u, 0xFu}) {
          TFault f;
          f.Iteration = i;
          f.Target = t;
          f.Bit = bit;
          f.Pattern = pattern;
          faults.push_back(f);
        }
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
        << "float " << f.Iteration << " " << int(f.Target) << " " << f.Bit << " " << f.Pattern;
    EXPECT_EQ(got.Latency, expected.Latency);
    ++outcomes[int(got.Outcome)];
  }
  for (const TFault& f : Faults(32)) {
    const TFaultResult expected = ByHand(ih, ints, f, IntByHandStep, NoPendingFault<std::int32_t>);
    const TFaultResult got = ii->Inject(f);
    EXPECT_EQ(Name(got.Outcome), Name(expected.Outcome))
        << "int " << f.Iteration << " " << int(f.Target) << " " << f.Bit << " " << f.Pattern;
    EXPECT_EQ(got.Latency, expected.Latency);
    ++outcomes[int(got.Outcome)];
  }
  // The cases reach more than one outcome, or the comparison above shows little.
  EXPECT_GT(outcomes[int(TFaultOutcome::Mismatch)], 0);
}

TEST(Detection, AFaultInAComparedResultIsSeenAtOnce) {
  const TFloatHeader fh{64, 7, -1.7, 2.3};
  auto fi = MakeInjector(fh, FloatTable(fh));
  const TFaultResult r = fi->Inject({14, TFaultTarget::P, 63, 1, 0, TChange::Flip});
  EXPECT_EQ(r.Outcome, TFaultOutcome::Mismatch);
  EXPECT_EQ(r.Latency, 0u);
  // Seed A -32: p is 32 at iteration 0; its bit 5 flipped makes it 0, a zero divisor.
  const TIntHeader ih{64, 7, -32, -30};
  auto ii = MakeInjector(ih, IntTable(ih));
  ASSERT_TRUE(ii->Healthy());
  const TFaultResult z = ii->Inject({0, TFaultTarget::P, 5, 1, 0, TChange::Flip});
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

// The data the floating-point file shipped with before: seeds of 4 and 5 significant bits
// whose orbit falls into a cycle of 36 from iteration 2,685. The figures below were measured
// by a simulator of the check written apart from this code.
const TFloatHeader kCycling{20000, 1, -3.25, -2.375};

TEST(Coverage, ACyclingOrbitIsFoundWhereItRepeats) {
  auto fi = MakeInjector(kCycling, FloatTable(kCycling));
  ASSERT_TRUE(fi->Healthy());
  const TCoverage& c = fi->Coverage();
  EXPECT_EQ(c.DistinctStates, 2721u);
  EXPECT_EQ(c.Period, 36u);
  EXPECT_EQ(c.Divisions, 100000u);
  const auto hits = c.PatternHits(10);
  EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](std::uint32_t h) { return h != 0; }), 1002);
  // Every iteration divides by A = -3.25 = -1.101b x 2^1: pattern 1010000000.
  EXPECT_GE(hits[0b1010000000], kCycling.Iterations);
  // The integer data shipped before: periodic from 5,203 with period 15,467.
  const TOrbit io = Orbit(TIntHeader{2000000, 499, 3, -8});
  EXPECT_EQ(io.DistinctStates, 20670u);
  EXPECT_EQ(io.Period, 15467u);
  // A pass that ends before the repeat has none.
  EXPECT_EQ(Orbit(TFloatHeader{2721, 1, -3.25, -2.375}).Period, 0u);
  EXPECT_EQ(Orbit(TFloatHeader{2722, 1, -3.25, -2.375}).Period, 36u);
}

// Faults that last a whole pass, with the cycling data: what can take effect, and what is
// caught of it.
TEST(Coverage, StuckBitsAndTheDividerDefectCountWhatCanTakeEffect) {
  auto fi = MakeInjector(kCycling, FloatTable(kCycling));
  ASSERT_TRUE(fi->Healthy());
  const struct {
    const char* name;
    TOperationKind kind;
    unsigned bit;
    bool one;
    TFaultOutcome expected;
  } cases[] = {
      // A x and B y carry at most 5 + 53 significant bits: the lowest 6 of 64 are always 0.
      {"product bit 0 at 0", TOperationKind::Multiplication, 0, false, TFaultOutcome::NoEffect},
      {"product bit 5 at 0", TOperationKind::Multiplication, 5, false, TFaultOutcome::NoEffect},
      // A quotient's last two bits stuck at 0 change ~50,000 quotients a pass, every one
      // rounded away before a stored double.
      {"quotient bit 0 at 0", TOperationKind::Division, 0, false, TFaultOutcome::Missed},
      {"quotient bit 1 at 0", TOperationKind::Division, 1, false, TFaultOutcome::Missed},
      // The stored doubles' sign.
      {"rounded sign at 1", TOperationKind::Rounding, 63, true, TFaultOutcome::Mismatch},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Name(fi->StuckAt(c.kind, c.bit, c.one).Outcome), Name(c.expected)) << c.name;
  // A quotient's exponent bit stuck: caught one way or the other.
  const TFaultOutcome exponent = fi->StuckAt(TOperationKind::Division, 70, true).Outcome;
  EXPECT_TRUE(exponent == TFaultOutcome::Mismatch || exponent == TFaultOutcome::Fault);
  // The divider defect where every iteration's division by A meets it; and a pattern no
  // division of the pass meets.
  EXPECT_EQ(Name(fi->DividerDefect(10, 0b1010000000).Outcome), Name(TFaultOutcome::Mismatch));
  const auto hits = fi->Coverage().PatternHits(10);
  const unsigned unmet = unsigned(std::find(hits.begin(), hits.end(), 0u) - hits.begin());
  ASSERT_LT(unmet, 1024u);
  EXPECT_EQ(Name(fi->DividerDefect(10, unmet).Outcome), Name(TFaultOutcome::NoEffect));
}

TEST(Coverage, OneUlpFaultsAreSeenOnlyWhereTheyReachAStoredDouble) {
  auto fi = MakeInjector(kCycling, FloatTable(kCycling));
  ASSERT_TRUE(fi->Healthy());
  auto strike = [&fi](std::uint32_t i, TFloatOperation op, TChange change) {
    TFault f;
    f.Iteration = i;
    f.Target = TFaultTarget::Operation;
    f.Operation = unsigned(op);
    f.Change = change;
    return fi->Inject(f);
  };
  // A stored p one ulp off is compared at once.
  const TFaultResult p = strike(5, TFloatOperation::RoundP, TChange::PlusUlp);
  EXPECT_EQ(Name(p.Outcome), Name(TFaultOutcome::Mismatch));
  EXPECT_EQ(p.Latency, 0u);
  // Iteration 0 divides 0.1 by 0.1: 1 + 2^-63 or 1 + 2^-52 minus 1, minus A, is 3.25 plus
  // at most half an ulp of a double, rounded back to 3.25 (ties to even). Nothing changes.
  for (TChange change : {TChange::PlusUlp, TChange::PlusDoubleUlp})
    EXPECT_EQ(Name(strike(0, TFloatOperation::XOverY, change).Outcome),
              Name(TFaultOutcome::Missed));
  // The integer check, A 3 and B 6: at iteration 0 p q is -3 x 7000; one lower, -21001 / 3
  // still truncates to -7000. p itself one off is compared at once.
  const TIntHeader ih{16, 1, 3, 6};
  auto ii = MakeInjector(ih, IntTable(ih));
  ASSERT_TRUE(ii->Healthy());
  TFault f;
  f.Target = TFaultTarget::Operation;
  f.Operation = unsigned(TIntOperation::PQ);
  f.Change = TChange::MinusUlp;
  EXPECT_EQ(Name(ii->Inject(f).Outcome), Name(TFaultOutcome::Missed));
  f.Operation = unsigned(TIntOperation::MinusA);
  EXPECT_EQ(Name(ii->Inject(f).Outcome), Name(TFaultOutcome::Mismatch));
}

TEST(Choose, AHeaderWhoseStateRepeatsWithinThePassIsRefused) {
  EXPECT_NE(Refusal(kCycling).find("repeats within the pass: iteration 2721"), std::string::npos)
      << Refusal(kCycling);
  EXPECT_NE(Refusal(TIntHeader{2000000, 499, 3, -8}).find("repeats"), std::string::npos);
  // A zero divisor in the first iteration: refused as the generator refuses it.
  EXPECT_NE(Refusal(TIntHeader{100, 1, 3, 0}), "");
  // Full-significand seeds whose pass does not repeat.
  EXPECT_EQ(Refusal(TFloatHeader{20000, 1, 3.3689559085194509, -2.6979164626518739}), "");
}

template <class Header>
Header ShippedHeader(const char* name) {
  std::ifstream in(std::string(DRAVENKEL_BIN_DIR) + "/" + name, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Header h;
  OverlayHeader(bytes.data(), std::min(bytes.size(), Header::Size), h);
  return h;
}

// Every iteration of a shipped pass checks operands no earlier iteration of it checked.
TEST(ShippedData, NoStateRepeatsWithinAPass) {
  const auto fh = ShippedHeader<TFloatHeader>("fF.dat");
  const auto ih = ShippedHeader<TIntHeader>("fI.dat");
  ASSERT_GT(fh.Iterations, 0u);
  ASSERT_GT(ih.Iterations, 0u);
  EXPECT_EQ(Refusal(fh), "");
  EXPECT_EQ(Refusal(ih), "");
}

}  // namespace
