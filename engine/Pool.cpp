// The worker pool: StartWorkers and StopWorkers.
#include <algorithm>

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

// Waits, without pause, until no worker in slots 0 to count - 1 is still unfinished, then
// frees them all. A worker whose thread ended without Finished (a fault, or a stop before
// it ever ran) counts as finished, so the wait always ends.
template <class Worker>
void WaitAndFree(Worker* (&slots)[MaxProcessors], std::uint32_t count) {
  if (count != 0) {
    std::uint32_t remaining;
    do {
      remaining = count;
      for (std::uint32_t k = 0; k < count; ++k) {
        const Worker* w = slots[k];
        if (!w || w->Finished.load(std::memory_order_acquire) || w->Ended()) --remaining;
      }
    } while (remaining != 0);
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    delete slots[k];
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

void TRunState::StopWorkers() {
  const std::uint32_t count = Slots(ProcessorCount);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (FloatWorkers[k]) FloatWorkers[k]->Terminate();
    if (IntWorkers[k]) IntWorkers[k]->Terminate();
  }
  WaitAndFree(FloatWorkers, count);
  WaitAndFree(IntWorkers, count);
}
