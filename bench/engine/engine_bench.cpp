// One worker pass against the bare recurrence over the same iterations, for both checks.
// The worker's pass adds the fault check, the comparison schedule, the comparisons and the
// poll of Terminated after every iteration; the goal is at least 0.97 of the bare
// recurrence's throughput. Runs alternate, and the fastest run of each side (in processor
// time) counts, so both ratios come from this one run on a shared, noisy machine.
// Windows builds have no Google Benchmark: there the program times the same passes itself
// (DRAVENKEL_BENCH_OWN_TIMING), fastest of several rounds by the steady clock.
#ifndef DRAVENKEL_BENCH_OWN_TIMING
#include <benchmark/benchmark.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"
#include "engine/ReferenceFile.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"

namespace {

// The header values of the shipped data files.
const TFloatHeader kFloat{DRAVENKEL_FLOAT_ITERATIONS, DRAVENKEL_FLOAT_STRIDE,
                          DRAVENKEL_FLOAT_SEED_A, DRAVENKEL_FLOAT_SEED_B};
const TIntHeader kInt{DRAVENKEL_INT_ITERATIONS, DRAVENKEL_INT_STRIDE, DRAVENKEL_INT_SEED_A,
                      DRAVENKEL_INT_SEED_B};

template <class Value, class Header>
std::vector<Value> Table(const Header& h) {
  return TableValues<Value>(GenerateFile(h).Bytes, Header::Size);
}

// Each side is one opaque out-of-line function per pass, as the worker's Execute runs its pass,
// so both loops are compiled and laid out on equal terms.
[[gnu::noipa]] double BareFloatPass(const TFloatHeader& h) {
  double x = FloatStart, y = FloatStart, p, q;
  for (std::uint32_t i = 0; i < h.Iterations; ++i) FloatStep(x, y, h.SeedA, h.SeedB, p, q);
  return x + y;
}

[[gnu::noipa]] TPassEnd WorkerFloatPass(fCheck& w) {
  return FloatPass(w, [&w] { return w.Terminated(); });
}

[[gnu::noipa]] std::int32_t BareIntPass(const TIntHeader& h) {
  std::int32_t x = IntStart, y = IntStart, p, q;
  for (std::uint32_t i = 0; i < h.Iterations; ++i)
    if (!IntStep(x, y, h.SeedA, h.SeedB, p, q)) break;
  return x ^ y;
}

[[gnu::noipa]] TPassEnd WorkerIntPass(iCheck& w) {
  return IntPass(w, [&w] { return w.Terminated(); });
}

void Prepare(fCheck& w, const std::vector<double>& table) {
  w.Reference = table.data();
  w.Iterations = kFloat.Iterations;
  w.Stride = kFloat.Stride;
  w.SeedA = kFloat.SeedA;
  w.SeedB = kFloat.SeedB;
}

void Prepare(iCheck& w, const std::vector<std::int32_t>& table) {
  w.Reference = table.data();
  w.Iterations = kInt.Iterations;
  w.Stride = kInt.Stride;
  w.SeedA = kInt.SeedA;
  w.SeedB = kInt.SeedB;
}

void PrintRatio(const char* kind, double bare, double worker) {
  std::printf(
      "%s check: a worker pass runs at %.3f of the bare recurrence's throughput"
      " (%.2f ms against %.2f ms per pass; goal >= 0.97)\n",
      kind, bare / worker, worker * 1e3, bare * 1e3);
}

}  // namespace

#ifdef DRAVENKEL_BENCH_OWN_TIMING

namespace {

// Seconds of the fastest of `passes` runs of f.
template <class F>
double Fastest(int passes, F&& f) {
  double best = 1e30;
  for (int i = 0; i < passes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  constexpr int kRounds = 7, kPasses = 5;
  const std::vector<double> floatTable = Table<double>(kFloat);
  const std::vector<std::int32_t> intTable = Table<std::int32_t>(kInt);
  fCheck floatWorker(true);  // never resumed: its pass runs here, as Execute runs it
  iCheck intWorker(true);
  Prepare(floatWorker, floatTable);
  Prepare(intWorker, intTable);
  double floatBare = 1e30, floatPass = 1e30, intBare = 1e30, intPass = 1e30;
  volatile double sinkFloat = 0;
  volatile std::int32_t sinkInt = 0;
  bool completed = true;
  {
    TCheckArithmetic unit;
    for (int round = 0; round < kRounds; ++round) {
      floatBare = std::min(floatBare, Fastest(kPasses, [&] { sinkFloat = BareFloatPass(kFloat); }));
      floatPass = std::min(floatPass, Fastest(kPasses, [&] {
                             completed &= WorkerFloatPass(floatWorker) == TPassEnd::Completed;
                           }));
      intBare = std::min(intBare, Fastest(kPasses, [&] { sinkInt = BareIntPass(kInt); }));
      intPass = std::min(intPass, Fastest(kPasses, [&] {
                           completed &= WorkerIntPass(intWorker) == TPassEnd::Completed;
                         }));
    }
  }
  if (!completed || floatWorker.Errors != 0 || intWorker.Errors != 0) {
    std::printf("a worker pass did not complete cleanly\n");
    return 1;
  }
  PrintRatio("Float", floatBare, floatPass);
  PrintRatio("Int", intBare, intPass);
  return 0;
}

#else

namespace {

void FloatBare(benchmark::State& state) {
  TCheckArithmetic unit;
  for (auto _ : state) benchmark::DoNotOptimize(BareFloatPass(kFloat));
}

void FloatWorker(benchmark::State& state) {
  static const std::vector<double> table = Table<double>(kFloat);
  fCheck w(true);  // never resumed: its pass runs here, as Execute runs it
  Prepare(w, table);
  TCheckArithmetic unit;
  for (auto _ : state)
    if (WorkerFloatPass(w) != TPassEnd::Completed) state.SkipWithError("the pass did not complete");
  if (w.Errors != 0) state.SkipWithError("the pass counted errors");
}

void IntBare(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BareIntPass(kInt));
}

void IntWorker(benchmark::State& state) {
  static const std::vector<std::int32_t> table = Table<std::int32_t>(kInt);
  iCheck w(true);
  Prepare(w, table);
  for (auto _ : state)
    if (WorkerIntPass(w) != TPassEnd::Completed) state.SkipWithError("the pass did not complete");
  if (w.Errors != 0) state.SkipWithError("the pass counted errors");
}

// Keeps the fastest run of each benchmark name while the console shows every run. Processor
// time, not wall time: on a shared machine the wall clock also counts other programs.
class FastestRuns : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> fastest;  // processor seconds per pass

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.cpu_accumulated_time / double(run.iterations);
      auto [it, fresh] = fastest.emplace(run.run_name.function_name, seconds);
      if (!fresh) it->second = std::min(it->second, seconds);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  constexpr int kRounds = 7;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark("FloatBare", FloatBare)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FloatWorker", FloatWorker)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IntBare", IntBare)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IntWorker", IntWorker)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  FastestRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* kind : {"Float", "Int"}) {
    auto bare = reporter.fastest.find(std::string(kind) + "Bare");
    auto worker = reporter.fastest.find(std::string(kind) + "Worker");
    if (bare == reporter.fastest.end() || worker == reporter.fastest.end()) continue;
    PrintRatio(kind, bare->second, worker->second);
  }
  return 0;
}

#endif  // DRAVENKEL_BENCH_OWN_TIMING
