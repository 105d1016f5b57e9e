#include "tools/refgen/Choose.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "engine/Detection.h"

namespace {

template <class Header>
std::string RefusalOf(const Header& header) {
  // The orbit first: a short cycle is found in a few of its own lengths.
  const TOrbit orbit = Orbit(header);
  if (orbit.Period != 0)
    return "the state repeats within the pass: iteration " + std::to_string(orbit.DistinctStates) +
           " starts from the state of iteration " +
           std::to_string(orbit.DistinctStates - orbit.Period);
  return GenerateFile(header).Error;
}

template <class Header>
TScore ScoreOf(const Header& header, std::uint64_t faults, std::uint64_t seed) {
  using Value = decltype(header.SeedA);
  const TGeneratedFile file = GenerateFile(header);
  auto injector = MakeInjector(header, TableValues<Value>(file.Bytes, Header::Size));
  if (!file.Error.empty() || !injector->Healthy() || injector->LastCompared() == 0)
    return {~0u, 1e9, 0};
  TScore score;
  double latency = 0;
  unsigned measured = 0;
  const bool isFloat = sizeof(Value) == 8;
  auto add = [&](const TDetectionPower& p) {
    score.GoalsMissed += p.Caught() < 99.9;
    score.Missed += 100 - p.Caught();
    latency += p.MeanLatency;
    ++measured;
  };
  // Every stuck bit of every kind: missed, or never able to take effect (operands that
  // leave a result bit always the same exercise less of the unit).
  TDetectionPower stuck;
  std::vector<TOperationKind> kinds;
  for (unsigned op = 0; op < injector->Operations(); ++op)
    if (std::find(kinds.begin(), kinds.end(), injector->KindOf(op)) == kinds.end())
      kinds.push_back(injector->KindOf(op));
  for (TOperationKind kind : kinds) {
    const TStuckAtPower s = MeasureStuckAt(*injector, kind);
    stuck.Faults += s.Power.Faults;
    stuck.NoEffect += s.Power.NoEffect;
    stuck.Missed += s.Power.Missed;
    score.GoalsMissed += unsigned(s.Missed.size());
  }
  score.Missed += stuck.Percent(stuck.Missed + stuck.NoEffect);
  const TDividerPower divider = MeasureDividerDefect(*injector, 10);
  score.Missed += 100.0 * (divider.Patterns - divider.Caught) / divider.Patterns;
  score.GoalsMissed += divider.Patterns - divider.Caught;
  double ulp = 0;
  for (TOperationKind kind : kinds) {
    const double caught =
        MeasureDetection(*injector, faults, seed, 0,
                         isFloat ? TFaultModel::DoubleUlp : TFaultModel::Ulp, kind)
            .Caught();
    score.GoalsMissed += caught < (isFloat ? 99 : 99.9);
    ulp += 100 - caught;
  }
  score.Missed += ulp / double(kinds.size());
  for (TFaultModel model : {TFaultModel::SingleBit, TFaultModel::AdjacentBits, TFaultModel::TwoBits,
                            TFaultModel::Burst, TFaultModel::OperationBit})
    add(MeasureDetection(*injector, faults, seed, 0, model));
  score.MeanLatency = measured ? latency / measured : 0;
  return score;
}

template <class Seed>
struct Candidate {
  Seed A, B;
  TScore score;
};

// Fewer goals missed first, then fewer points, then the shorter mean time to detection.
template <class Seed>
bool Better(const Candidate<Seed>& a, const Candidate<Seed>& b) {
  if (a.score.GoalsMissed != b.score.GoalsMissed) return a.score.GoalsMissed < b.score.GoalsMissed;
  if (a.score.Missed != b.score.Missed) return a.score.Missed < b.score.Missed;
  return a.score.MeanLatency < b.score.MeanLatency;
}

void Print(const char* kind, double A, double B, const TScore& s) {
  std::printf(
      "%s A=%.17g B=%.17g: %u goals and %.3f points missed, mean %.0f iterations to "
      "detection\n",
      kind, A, B, s.GoalsMissed, s.Missed, s.MeanLatency);
  std::fflush(stdout);
}

// Refuses the candidates that fault or repeat a state, then three rounds: every candidate
// with a few hundred faults of each model; the best with more; the best of those with all the
// faults asked for.
template <class Header, class Seed>
int Search(const char* kind, const std::vector<Seed>& seedsA, const std::vector<Seed>& seedsB,
           std::uint32_t iterations, std::uint32_t stride, std::uint64_t faults,
           std::uint64_t seed) {
  std::vector<Candidate<Seed>> candidates;
  std::size_t refused = 0;
  for (Seed A : seedsA)
    for (Seed B : seedsB) {
      if (RefusalOf(Header{iterations, stride, A, B}).empty())
        candidates.push_back({A, B, {}});
      else
        ++refused;
    }
  std::printf("%s: %zu candidates, %zu refused (their pass faults or repeats a state)\n", kind,
              candidates.size() + refused, refused);
  std::fflush(stdout);
  struct Round {
    std::uint64_t faults;
    std::size_t keep;
  };
  const Round rounds[] = {{std::min<std::uint64_t>(faults, 400), 12},
                          {std::max<std::uint64_t>(faults / 4, 1), 4},
                          {faults, 1}};
  for (const Round& round : rounds) {
    if (candidates.empty()) {
      std::fprintf(stderr, "refgen: no candidate seeds give a pass without a fault or a repeat\n");
      return 1;
    }
    for (Candidate<Seed>& c : candidates)
      c.score = ScoreOf(Header{iterations, stride, c.A, c.B}, round.faults, seed);
    std::sort(candidates.begin(), candidates.end(), Better<Seed>);
    if (candidates.size() > round.keep) candidates.resize(round.keep);
    for (const Candidate<Seed>& c : candidates) Print(kind, double(c.A), double(c.B), c.score);
  }
  std::printf("%s %u %u %.17g %.17g\n", kind, iterations, stride, double(candidates[0].A),
              double(candidates[0].B));
  return 0;
}

// Seeds of magnitude 1 to 4, either sign, with every bit of the significand in play: the
// products and quotients they enter then use the multiplier's and divider's low bits too.
std::vector<double> FloatSeeds(int count, std::uint64_t stream) {
  std::mt19937_64 random(stream);
  std::vector<double> seeds;
  for (int i = 0; i < count; ++i) {
    const double u = double(random() >> 11) * 0x1p-53;  // uniform in [0, 1)
    double v = 1 + 3 * u;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits |= 1;  // the last significand bit set: 53 significant bits
    std::memcpy(&v, &bits, sizeof bits);
    seeds.push_back(i % 2 ? -v : v);
  }
  return seeds;
}

}  // namespace

std::string Refusal(const TFloatHeader& header) {
  return RefusalOf(header);
}
std::string Refusal(const TIntHeader& header) {
  return RefusalOf(header);
}
TScore Score(const TFloatHeader& header, std::uint64_t faults, std::uint64_t seed) {
  return ScoreOf(header, faults, seed);
}
TScore Score(const TIntHeader& header, std::uint64_t faults, std::uint64_t seed) {
  return ScoreOf(header, faults, seed);
}

int ChooseSeeds(bool isFloat, std::uint32_t iterations, std::uint32_t stride, std::uint64_t faults,
                std::uint64_t seed) {
  if (isFloat)
    return Search<TFloatHeader, double>("float", FloatSeeds(24, 1), FloatSeeds(24, 2), iterations,
                                        stride, faults, seed);
  std::vector<std::int32_t> seeds;
  for (int k = -40; k <= 40; ++k)
    if (k != 0) seeds.push_back(k);
  return Search<TIntHeader, std::int32_t>("int", seeds, seeds, iterations, stride, faults, seed);
}
