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

std::uint32_t Slots(std::uint32_t processorCount) {
  return std::min<std::uint32_t>(processorCount, MaxProcessors);
}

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

template <class Worker>
bool Stopped(const Worker* w) {
  return !w || w->Finished.load(std::memory_order_acquire) || w->Ended();
}

template <class Worker>
std::uint32_t LongestPass(Worker* const (&slots)[MaxProcessors], std::uint32_t count) {
  std::uint32_t longest = 0;
  for (std::uint32_t k = 0; k < count; ++k)
    if (slots[k])
      longest =
          std::max(longest, slots[k]->LongestPassMicroseconds.load(std::memory_order_relaxed));
  return longest;
}

// Counts one error for each worker of one kind that has not stopped, and leaves it running.
template <class Worker, class NotStopped>
std::uint32_t Abandon(Worker* (&slots)[MaxProcessors], bool (&abandoned)[MaxProcessors],
                      std::uint32_t count, char kind, const NotStopped& notStopped) {
  std::uint32_t late = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (Stopped(slots[k])) continue;
    AddError(slots[k]->Errors);
    abandoned[k] = true;
    ++late;
    if (notStopped) notStopped(kind, k);
  }
  return late;
}

// Deletes the workers of one kind that ended; one left running is kept alive, never joined.
template <class Worker>
void Free(Worker* (&slots)[MaxProcessors], bool (&abandoned)[MaxProcessors], std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!abandoned[k]) delete slots[k];
    abandoned[k] = false;
    slots[k] = nullptr;
  }
}

}  // namespace

void TRunState::StartWorkers() {
  const std::uint32_t count = Slots(ProcessorCount);
  StartKind(FloatWorkers, count, FloatIterations, FloatStride, FloatReference, FloatSeedA,
            FloatSeedB);
  StartKind(IntWorkers, count, IntIterations, IntStride, IntReference, IntSeedA, IntSeedB);
}

void TRunState::TerminateWorkers() {
  const std::uint32_t count = Slots(ProcessorCount);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (FloatWorkers[k]) FloatWorkers[k]->Terminate();
    if (IntWorkers[k]) IntWorkers[k]->Terminate();
  }
}

std::chrono::milliseconds TRunState::StopAllowance() const {
  const std::uint32_t count = Slots(ProcessorCount);
  const std::uint32_t longest =
      std::max(LongestPass(FloatWorkers, count), LongestPass(IntWorkers, count));
  return std::chrono::milliseconds(5000 + 4 * std::uint64_t(longest) / 1000);
}

std::uint32_t TRunState::WaitForWorkers(
    const std::function<void(char kind, std::uint32_t processor)>& notStopped) {
  using Clock = std::chrono::steady_clock;
  const std::uint32_t count = Slots(ProcessorCount);
  const Clock::time_point deadline = Clock::now() + StopAllowance();
  auto allStopped = [&] {
    for (std::uint32_t k = 0; k < count; ++k)
      if (!Stopped(FloatWorkers[k]) || !Stopped(IntWorkers[k])) return false;
    return true;
  };
  // Healthy workers stop within microseconds: look without pause at first, then let the
  // processor go between looks.
  for (int spins = 0; !allStopped(); ++spins) {
    if (Clock::now() >= deadline) break;
    if (spins < 1000)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::uint32_t late = Abandon(FloatWorkers, AbandonedFloat, count, 'F', notStopped) +
                             Abandon(IntWorkers, AbandonedInt, count, 'I', notStopped);
  AbandonedWorkers += late;
  return late;
}

void TRunState::FreeWorkers() {
  const std::uint32_t count = Slots(ProcessorCount);
  Free(FloatWorkers, AbandonedFloat, count);
  Free(IntWorkers, AbandonedInt, count);
}

void TRunState::StopWorkers() {
  TerminateWorkers();
  WaitForWorkers();
  FreeWorkers();
}
