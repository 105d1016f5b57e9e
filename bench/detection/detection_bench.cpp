// How many computing faults each check catches with the shipped data files, per defect
// class, and what a healthy pass exercises. Faults are injected into the workers' own pass
// code, which then runs on as a worker runs it; a fault counts as caught when a comparison
// counts an error or the pass ends with an arithmetic fault. Prints one set of tables per
// check (Markdown):
//
//   coverage      distinct iterations before the state repeats, distinct divisors, the
//                 divisors' leading-bit patterns met, the operands' exponent range
//   bits          single bit, 2 adjacent, 2 random, a 4-bit burst, of x, y, p or q
//   operations    one bit of one operation's result; one result off by one unit in the
//                 last place (its own precision, and a double's), per operation kind
//   stuck         each result bit of each operation kind stuck at 0 and at 1 for a pass
//   divider       quotients one double ulp low for a divisor pattern of 6, 8, 10 bits
//   intermittent  a random result bit flipped at a rate per operation: expected passes to
//                 the first error
//
//   detection_bench [--model NAME] [--seed N] [--faults N] [--rate R] [--data DIR]
//
// --faults is per table row (default 4000); DIR defaults to the benchmark's own directory,
// where the build puts fF.dat and fI.dat.
#include <algorithm>
#include <cerrno>
#include <cmath>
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

struct TOptions {
  std::string Model = "all";
  std::uint64_t Seed = 20261216;
  std::uint64_t Faults = 4000;
  std::vector<double> Rates{1e-9, 1e-8, 1e-7, 1e-6};
};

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

std::optional<double> ParseRate(const char* text) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !(value > 0 && value <= 1)) return std::nullopt;
  return value;
}

bool Wants(const TOptions& options, const char* model) {
  return options.Model == "all" || options.Model == model;
}

void PowerHeader() {
  std::printf(
      "| faults | injected | caught | mismatch | arithmetic fault | missed | mean iterations to "
      "detection |\n|---|---|---|---|---|---|---|\n");
}

void PowerRow(const std::string& name, const TDetectionPower& p) {
  std::printf("| %s | %llu | %.3f %% | %.2f %% | %.2f %% | %.3f %% | %.0f |\n", name.c_str(),
              (unsigned long long)p.Faults, p.Caught(), p.Percent(p.Mismatches),
              p.Percent(p.PassFaults), p.Percent(p.Missed), p.MeanLatency);
  std::fflush(stdout);
}

void Coverage(const TInjector& injector) {
  const TCoverage& c = injector.Coverage();
  std::printf("\nOperand coverage of one healthy pass:\n\n| property | value |\n|---|---|\n");
  if (c.Period)
    std::printf(
        "| distinct iterations before the state repeats | %u of %u (then a cycle of %u) |\n",
        c.DistinctStates, c.Iterations, c.Period);
  else
    std::printf("| distinct iterations before the state repeats | all %u (no repeat) |\n",
                c.Iterations);
  std::printf("| divisions, distinct divisors | %llu, %llu |\n", (unsigned long long)c.Divisions,
              (unsigned long long)c.DistinctDivisors);
  for (unsigned k : {6u, 8u, 10u}) {
    const auto hits = c.PatternHits(k);
    const auto met = std::count_if(hits.begin(), hits.end(), [](std::uint32_t h) { return h; });
    std::printf("| divisor patterns of %u leading bits met | %ld of %zu (fewest divisions: %u) |\n",
                k, long(met), hits.size(), *std::min_element(hits.begin(), hits.end()));
  }
  std::printf("| operand exponents | %d to %d |\n", c.MinExponent, c.MaxExponent);
}

void Bits(TInjector& injector, const TOptions& o) {
  std::printf(
      "\nTransient faults in x, y (as an iteration reads them) or p, q (as it computes them):\n\n");
  PowerHeader();
  const struct {
    const char* name;
    TFaultModel model;
  } rows[] = {{"1 bit", TFaultModel::SingleBit},
              {"2 adjacent bits", TFaultModel::AdjacentBits},
              {"2 random bits", TFaultModel::TwoBits},
              {"4-bit burst", TFaultModel::Burst}};
  for (const auto& row : rows)
    PowerRow(row.name, MeasureDetection(injector, o.Faults, o.Seed, 0, row.model));
}

std::vector<TOperationKind> KindsOf(const TInjector& injector) {
  std::vector<TOperationKind> kinds;
  for (unsigned op = 0; op < injector.Operations(); ++op)
    if (std::find(kinds.begin(), kinds.end(), injector.KindOf(op)) == kinds.end())
      kinds.push_back(injector.KindOf(op));
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

void Operations(TInjector& injector, const TOptions& o, bool isFloat) {
  std::printf("\nTransient faults in one operation's result:\n\n");
  PowerHeader();
  for (TOperationKind kind : KindsOf(injector)) {
    const std::string name = KindName(kind);
    PowerRow(name + ", 1 bit",
             MeasureDetection(injector, o.Faults, o.Seed, 0, TFaultModel::OperationBit, kind));
    PowerRow(name + (isFloat ? ", ±1 ulp (own precision)" : ", ±1"),
             MeasureDetection(injector, o.Faults, o.Seed, 0, TFaultModel::Ulp, kind));
    if (isFloat && kind != TOperationKind::Rounding)
      PowerRow(name + ", ±1 ulp of a double",
               MeasureDetection(injector, o.Faults, o.Seed, 0, TFaultModel::DoubleUlp, kind));
  }
}

std::string BitList(const std::vector<std::pair<unsigned, bool>>& bits) {
  std::string text;
  for (const auto& [bit, one] : bits)
    text += (text.empty() ? "" : ", ") + std::to_string(bit) + (one ? " at 1" : " at 0");
  return text.empty() ? "none" : text;
}

void Stuck(TInjector& injector) {
  std::printf(
      "\nStuck-at faults: one bit of every result of a kind stuck at 0 or 1 for a whole pass:\n\n"
      "| operation kind | stuck bits | cannot take effect | caught of those that can | missed "
      "|\n|---|---|---|---|---|\n");
  for (TOperationKind kind : KindsOf(injector)) {
    const TStuckAtPower s = MeasureStuckAt(injector, kind);
    std::printf("| %s | %llu | %llu: %s | %llu of %llu | %s |\n", KindName(kind),
                (unsigned long long)s.Power.Faults, (unsigned long long)s.Power.NoEffect,
                BitList(s.NoEffect).c_str(), (unsigned long long)s.Power.Counted(),
                (unsigned long long)(s.Power.Faults - s.Power.NoEffect), BitList(s.Missed).c_str());
    std::fflush(stdout);
  }
}

void Divider(TInjector& injector, bool isFloat) {
  std::printf(
      "\nDivider defect: every quotient whose divisor's leading bits (below the leading one) "
      "match a pattern is one %s low, for a whole pass:\n\n"
      "| leading bits | patterns | met by a division | caught | fewest divisions per pattern "
      "|\n|---|---|---|---|---|\n",
      isFloat ? "double ulp" : "unit");
  for (unsigned k : {6u, 8u, 10u}) {
    const TDividerPower d = MeasureDividerDefect(injector, k);
    std::printf("| %u | %u | %u | %u | %u |\n", k, d.Patterns, d.Triggered, d.Caught, d.MinHits);
    std::fflush(stdout);
  }
}

// A flip of a random bit of a random operation's result, at `rate` per operation: with d
// the share of such flips caught (measured) and n the operations of a pass, a pass meets
// Poisson(rate n) flips and shows an error with probability 1 - exp(-rate n d).
void Intermittent(TInjector& injector, const TOptions& o) {
  const TDetectionPower p =
      MeasureDetection(injector, o.Faults, o.Seed, 0, TFaultModel::OperationBit);
  const double n = double(injector.Coverage().Iterations) * injector.Operations();
  std::printf(
      "\nIntermittent fault: a random result bit of any operation flipped at a rate per "
      "operation (%.0f operations a pass, %.3f %% of such flips caught):\n\n"
      "| rate per operation | flips per pass | expected passes to the first error | expected "
      "operations to it |\n|---|---|---|---|\n",
      n, p.Caught());
  for (double rate : o.Rates) {
    const double detect = -std::expm1(-rate * n * p.Caught() / 100);
    const double passes = detect > 0 ? 1 / detect : INFINITY;
    std::printf("| %g | %.3g | %.3g | %.3g |\n", rate, rate * n, passes, passes * n);
  }
  std::fflush(stdout);
}

template <class Header, class Value>
bool Measure(const char* name, const std::filesystem::path& file, const TOptions& o) {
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
  const bool isFloat = sizeof(Value) == 8;
  std::printf("## %s check: %s, header %u %u %.17g %.17g\n", name, file.filename().string().c_str(),
              header.Iterations, header.Stride, double(header.SeedA), double(header.SeedB));
  if (Wants(o, "coverage")) Coverage(*injector);
  if (Wants(o, "bits")) Bits(*injector, o);
  if (Wants(o, "operations")) Operations(*injector, o, isFloat);
  if (Wants(o, "stuck")) Stuck(*injector);
  if (Wants(o, "divider")) Divider(*injector, isFloat);
  if (Wants(o, "intermittent")) Intermittent(*injector, o);
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: detection_bench [--model all|coverage|bits|operations|stuck|divider|"
               "intermittent] [--seed N] [--faults N] [--rate R] [--data DIR]\n");
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  bool ratesGiven = false;
  std::error_code error;
  std::filesystem::path data = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  const std::vector<std::string> models{"all",   "coverage", "bits",        "operations",
                                        "stuck", "divider",  "intermittent"};
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (option == "--seed" || option == "--faults") {
      const auto number = ParseCount(value);
      if (!number || (option == "--faults" && *number == 0)) return Usage();
      (option == "--seed" ? options.Seed : options.Faults) = *number;
    } else if (option == "--rate") {
      const auto rate = ParseRate(value);
      if (!rate) return Usage();
      if (!ratesGiven) options.Rates.clear();
      ratesGiven = true;
      options.Rates.push_back(*rate);
    } else if (option == "--model") {
      if (std::find(models.begin(), models.end(), value) == models.end()) return Usage();
      options.Model = value;
    } else if (option == "--data") {
      data = value;
    } else {
      return Usage();
    }
  }
  const bool ok = Measure<TFloatHeader, double>("Floating-point", data / "fF.dat", options) &
                  Measure<TIntHeader, std::int32_t>("Integer", data / "fI.dat", options);
  return ok ? 0 : 1;
}
