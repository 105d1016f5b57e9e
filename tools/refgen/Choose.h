#pragma once
// Chooses the seeds of a reference data file for detection power: among a fixed grid of
// candidate seeds, the ones whose pass never faults and where injected single-bit faults
// are caught most often (then soonest). Deterministic: the same arguments give the same
// choice.
#include <cstdint>
#include <string>

// Searches the seeds for the given iterations and stride and prints the candidates it
// measured closely and the chosen header ("float ITERATIONS STRIDE A B") on the last line.
// Returns the process exit code.
int ChooseSeeds(bool isFloat, std::uint32_t iterations, std::uint32_t stride, std::uint64_t faults,
                std::uint64_t seed);
