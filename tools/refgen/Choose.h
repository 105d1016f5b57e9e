#pragma once
// Chooses the seeds of a reference data file for detection power: among a fixed grid of
// candidate seeds (full-significand ones for floating point), the ones whose pass never
// faults and never repeats a state, scored on the detection benchmark's fault models
// (stuck-at result bits, the divisor-pattern divider defect, one-ulp results, bit flips).
// Deterministic: the same arguments give the same choice.
#include <cstdint>
#include <string>

#include "engine/ReferenceFile.h"

// Why a header can never be chosen, or "" when it can be scored: its pass faults (the
// generator refuses it), or its state repeats within the pass, so part of every pass
// re-checks operands already checked.
std::string Refusal(const TFloatHeader& header);
std::string Refusal(const TIntHeader& header);

// What a candidate misses (lower is better). First the goals it misses: each stuck-at bit
// that takes effect unseen, each 10-bit divider-defect pattern not caught, each operation
// kind whose one-ulp results (a double's for floating point, 1 for integers) are caught
// less than 99 % (integers 99.9 %), each bit-flip model caught less than 99.9 %. Then the
// percentage points missed, summed over the same models plus the stuck bits unable to take
// effect. `faults` of each transient model are sampled from `seed`.
struct TScore {
  unsigned GoalsMissed = 0;
  double Missed = 0;
  double MeanLatency = 0;
};
TScore Score(const TFloatHeader& header, std::uint64_t faults, std::uint64_t seed);
TScore Score(const TIntHeader& header, std::uint64_t faults, std::uint64_t seed);

// Searches the seeds for the given iterations and stride and prints the candidates it
// measured closely and the chosen header ("float ITERATIONS STRIDE A B") on the last line.
// Returns the process exit code.
int ChooseSeeds(bool isFloat, std::uint32_t iterations, std::uint32_t stride, std::uint64_t faults,
                std::uint64_t seed);
