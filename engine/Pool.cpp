// The worker pool: StartWorkers and the stop (TerminateWorkers, WaitForWorkers, FreeWorkers).
#include <algorithm>
#include <thread>

#include "engine/RunState.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"
#include "vcl/Windows.h"

static_assert(vcl::MaxSystemProcessors <= MaxProcessors,
              "the system may report more processors than the run state holds");

namespace {

// Creates and starts the workers of one kind in slots 0 to count - 1. Each gets its
// parameters, below-normal priority and its processor before it runs.
template <class Worker, class Value, class Seed>
void StartKind(Worker* (&slots)[MaxProcessors], std::uint32_t count, std::uint32_t iterations,
               std::uint32_t stride, const Value* reference, Seed seedA, Seed seedB) {
  std::uint32_t mask = 1, position = 1;
  for (std::uint32_t k = 0; k < count; ++k) {
    Worker* w = new Worker(true);
    slots[k] = w;
    w->Iterations = iterations;
    w->Stride = stride;
    w->Reference = reference;
    w->SeedA = seedA;
    w->SeedB = seedB;
    vcl::SetThreadPriority(w->Handle, vcl::THREAD_PRIORITY_BELOW_NORMAL);
    // The 32-bit mask is 0 from slot 32 on; those slots are pinned by index.
    if (mask != 0)
      vcl::SetThreadAffinityMask(w->Handle, mask);
    else
      vcl::SetThreadAffinityIndex(w->Handle, k);
    mask <<= 1;
    if (++position > count) mask = position = 1;
    w->Resume();
  }
}

// Frees the workers in slots 0 to count - 1 and empties their slots; one left running
// (`abandoned`) is kept alive, never joined.
template <class Worker>
void Free(Worker* (&slots)[MaxProcessors], bool (&abandoned)[MaxProcessors], std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!abandoned[k]) delete slots[k];
    abandoned[k] = false;
    slots[k] = nullptr;
  }
}

}  // namespace

TCheckThread* TRunState::Worker(TCheckKind kind, std::uint32_t slot) const {
  if (kind == FloatCheck) return FloatWorkers[slot];
  return IntWorkers[slot];
}

void TRunState::StartWorkers() {
  const std::uint32_t count = Slots();
  StartKind(FloatWorkers, count, FloatIterations, FloatStride, FloatReference, FloatSeedA,
            FloatSeedB);
  StartKind(IntWorkers, count, IntIterations, IntStride, IntReference, IntSeedA, IntSeedB);
}

void TRunState::TerminateWorkers() {
  ForEachWorker([](TCheckKind, std::uint32_t, TCheckThread& w) { w.Terminate(); });
}

std::chrono::milliseconds TRunState::StopAllowance() const {
  std::uint32_t longest = 0;
  ForEachWorker([&](TCheckKind, std::uint32_t, TCheckThread& w) {
    longest = std::max(longest, w.LongestPassMicroseconds.load(std::memory_order_relaxed));
  });
  return std::chrono::milliseconds(5000 + 4 * std::uint64_t(longest) / 1000);
}

std::uint32_t TRunState::WaitForWorkers(const TStopWait& wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + StopAllowance();
  auto allDone = [this] {
    bool done = true;
    ForEachWorker([&](TCheckKind, std::uint32_t, TCheckThread& w) { done = done && w.Done(); });
    return done;
  };
  // Healthy workers stop within microseconds: look without pause at first, then let the
  // processor go between looks.
  bool cutShort = false;
  for (int looks = 0; !allDone() && Clock::now() < deadline; ++looks) {
    if (looks < 1000) {
      std::this_thread::yield();
    } else if (!wait.Pause) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (wait.Pause(1)) {
      cutShort = !allDone();
      break;
    }
  }
  std::uint32_t late = 0;
  ForEachWorker([&](TCheckKind kind, std::uint32_t k, TCheckThread& w) {
    if (w.Done()) return;
    if (!cutShort) AddError(w.Errors);
    Abandoned[kind][k] = true;
    ++late;
    if (wait.NotStopped) wait.NotStopped(kind, k, !cutShort);
  });
  AbandonedWorkers += late;
  return late;
}

void TRunState::FreeWorkers() {
  Free(FloatWorkers, Abandoned[FloatCheck], Slots());
  Free(IntWorkers, Abandoned[IntCheck], Slots());
}

void TRunState::StopWorkers() {
  TerminateWorkers();
  WaitForWorkers();
  FreeWorkers();
}
