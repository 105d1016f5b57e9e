// The worker pool: StartWorkers and StopWorkers.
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

// Frees the workers in slots 0 to count - 1 and empties their slots.
template <class Worker>
void Free(Worker* (&slots)[MaxProcessors], std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) {
    delete slots[k];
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

void TRunState::StopWorkers() {
  ForEachWorker([](TCheckKind, std::uint32_t, TCheckThread& w) { w.Terminate(); });
  // Kind by kind: wait, without pause, until no worker of the kind is still unfinished, then
  // free them all. A worker whose thread ended without Finished counts as finished, so the
  // wait always ends.
  for (TCheckKind kind : CheckKinds) {
    bool running;
    do {
      running = false;
      for (std::uint32_t k = 0; k < Slots() && !running; ++k)
        if (const TCheckThread* w = Worker(kind, k)) running = !w->Done();
    } while (running);
    if (kind == FloatCheck)
      Free(FloatWorkers, Slots());
    else
      Free(IntWorkers, Slots());
  }
}
