// How many computing faults each check catches with the shipped data files. Single-bit
// faults (x or y as an iteration reads them, p or q as it computes them; a random bit; a
// random iteration before the last compared one) are injected into the workers' own pass
// code, which then runs on as a worker runs it; a fault counts as caught when a comparison
// counts an error or the pass ends with an arithmetic fault.
//
//   detection_bench [--seed N] [--faults N] [--data DIR]
//
// DIR defaults to the benchmark's own directory, where the build puts fF.dat and fI.dat.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/Detection.h"

namespace {

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::uint64_t> ParseCount(const char* text) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return std::nullopt;
  return value;
}

template <class Header, class Value>
bool Measure(const char* name, const std::filesystem::path& file, std::uint64_t faults,
             std::uint64_t seed) {
  const auto bytes = ReadFile(file);
  if (!bytes) {
    std::fprintf(stderr, "detection_bench: cannot read %s\n", file.c_str());
    return false;
  }
  Header header;
  OverlayHeader(bytes->data(), std::min(bytes->size(), Header::Size), header);
  auto injector = MakeInjector(header, TableValues<Value>(*bytes, Header::Size));
  if (!injector->Healthy() || injector->LastCompared() == 0) {
    std::fprintf(stderr, "detection_bench: %s does not hold a healthy pass of two checks or more\n",
                 file.c_str());
    return false;
  }
  const TDetectionPower power = MeasureDetection(*injector, faults, seed);
  std::printf(
      "%s check: %llu faults, %.2f %% counted as errors (%.2f %% mismatch, %.2f %% fault), "
      "%.2f %% missed, mean %.0f iterations from fault to detection\n",
      name, (unsigned long long)power.Faults, power.Percent(power.Counted()),
      power.Percent(power.Mismatches), power.Percent(power.PassFaults), power.Percent(power.Missed),
      power.MeanLatency);
  std::fflush(stdout);
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: detection_bench [--seed N] [--faults N] [--data DIR]\n");
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 20261216, faults = 10000;
  std::error_code error;
  std::filesystem::path data = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (option == "--seed" || option == "--faults") {
      const auto number = ParseCount(value);
      if (!number) return Usage();
      (option == "--seed" ? seed : faults) = *number;
    } else if (option == "--data") {
      data = value;
    } else {
      return Usage();
    }
  }
  const bool ok = Measure<TFloatHeader, double>("Float", data / "fF.dat", faults, seed) &
                  Measure<TIntHeader, std::int32_t>("Int", data / "fI.dat", faults, seed);
  return ok ? 0 : 1;
}
