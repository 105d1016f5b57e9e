#include "tools/refgen/Choose.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/Detection.h"

namespace {

template <class Seed>
struct Candidate {
  Seed A, B;
  TDetectionPower power;
};

// Fewer missed first, then the shorter mean time to detection.
template <class Seed>
bool Better(const Candidate<Seed>& a, const Candidate<Seed>& b) {
  if (a.power.Missed != b.power.Missed) return a.power.Missed < b.power.Missed;
  return a.power.MeanLatency < b.power.MeanLatency;
}

template <class Header, class Value, class Seed>
TDetectionPower Measure(Seed A, Seed B, std::uint32_t iterations, std::uint32_t stride,
                        std::uint64_t faults, std::uint64_t seed, unsigned lowBits) {
  const Header header{iterations, stride, A, B};
  TGeneratedFile file = GenerateFile(header);
  if (!file.Error.empty()) return {};  // the pass would fault: never a candidate
  auto injector = MakeInjector(header, TableValues<Value>(file.Bytes, Header::Size));
  return MeasureDetection(*injector, faults, seed, lowBits);
}

void Print(const char* kind, double A, double B, const TDetectionPower& p) {
  std::printf("%s A=%g B=%g: %llu faults, %.3f %% counted, %.3f %% missed, mean %.0f iterations\n",
              kind, A, B, (unsigned long long)p.Faults, p.Percent(p.Counted()), p.Percent(p.Missed),
              p.MeanLatency);
  std::fflush(stdout);
}

// Three rounds: every candidate with a few faults in the lowest bits (where a perturbation is
// smallest and missed faults lie: a pass whose orbit settles into a cycle or grows steadily
// lets such perturbations die out); the best with more faults in any bit; the best of those
// with all the faults asked for. Each on the whole pass, whose orbit changes along it.
template <class Header, class Value, class Seed>
int Search(const char* kind, const std::vector<Seed>& seedsA, const std::vector<Seed>& seedsB,
           std::uint32_t iterations, std::uint32_t stride, std::uint64_t faults,
           std::uint64_t seed) {
  struct Round {
    std::uint64_t faults;
    unsigned lowBits;
    std::size_t keep;
  };
  const Round rounds[] = {
      {200, 6, 30}, {std::max<std::uint64_t>(faults / 4, 1000), 0, 6}, {faults, 0, 1}};
  std::vector<Candidate<Seed>> candidates;
  for (Seed A : seedsA)
    for (Seed B : seedsB) candidates.push_back({A, B, {}});
  for (const Round& round : rounds) {
    std::vector<Candidate<Seed>> measured;
    for (const Candidate<Seed>& c : candidates) {
      TDetectionPower power =
          Measure<Header, Value>(c.A, c.B, iterations, stride, round.faults, seed, round.lowBits);
      if (power.Faults == 0) continue;
      measured.push_back({c.A, c.B, power});
      if (round.faults == faults) Print(kind, double(c.A), double(c.B), power);
    }
    std::sort(measured.begin(), measured.end(), Better<Seed>);
    if (measured.size() > round.keep) measured.resize(round.keep);
    if (round.faults != faults)
      for (const Candidate<Seed>& c : measured) Print(kind, double(c.A), double(c.B), c.power);
    candidates = measured;
    if (candidates.empty()) {
      std::fprintf(stderr, "refgen: no candidate seeds give a pass without a fault\n");
      return 1;
    }
  }
  std::printf("%s %u %u %.17g %.17g\n", kind, iterations, stride, double(candidates[0].A),
              double(candidates[0].B));
  return 0;
}

}  // namespace

int ChooseSeeds(bool isFloat, std::uint32_t iterations, std::uint32_t stride, std::uint64_t faults,
                std::uint64_t seed) {
  if (isFloat) {
    // Multiples of 1/8 up to 4 in size: exact doubles with short decimal names.
    std::vector<double> seeds;
    for (int k = -32; k <= 32; ++k)
      if (k != 0) seeds.push_back(k / 8.0);
    return Search<TFloatHeader, double>("float", seeds, seeds, iterations, stride, faults, seed);
  }
  std::vector<std::int32_t> seeds;
  for (int k = -40; k <= 40; ++k)
    if (k != 0) seeds.push_back(k);
  return Search<TIntHeader, std::int32_t>("int", seeds, seeds, iterations, stride, faults, seed);
}
