// The worker pool with real threads: start order and placement, errors counted by every
// worker, and stops that always end. Workers run only until the test has seen what it
// needs, at most a fraction of a second.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Support.h"
#include "engine/RunState.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"
#include "vcl/Windows.h"

namespace {

using namespace std::chrono_literals;

// True once the worker has completed a pass, so it is inside its loop: a stop from then on
// ends that loop. (Processor time used proves nothing: a new thread can spend milliseconds
// before it reaches Execute, and a stop that comes first skips Execute, without Finished.)
template <class Worker>
bool Running(const Worker& w) {
  return Eventually([&] { return w.Passes.load() > 0; });
}

// A run state with small tables of both kinds, freed with it; the test stops its workers.
struct Pool : ::testing::Test {
  TRunState state;
  std::vector<double> floats = FloatTable({2000, 97, -1.7, 2.3});
  std::vector<std::int32_t> ints = IntTable({2000, 97, 1009, -2003});

  void SetUp() override {
    state.FloatIterations = state.IntIterations = 2000;
    state.FloatStride = state.IntStride = 97;
    state.FloatSeedA = -1.7;
    state.FloatSeedB = 2.3;
    state.IntSeedA = 1009;
    state.IntSeedB = -2003;
    state.FloatReference = floats.data();
    state.IntReference = ints.data();
  }
  void TearDown() override { state.StopWorkers(); }
};

TEST_F(Pool, OneWrongEntryMakesEveryWorkerOfThatKindCountErrors) {
  floats[2 * 3] += 1;  // p of pair 3
  state.ProcessorCount = 2;
  state.StartWorkers();
  for (unsigned k = 0; k < 2; ++k) {
    ASSERT_NE(state.FloatWorkers[k], nullptr);
    EXPECT_TRUE(Eventually([&] { return state.FloatWorkers[k]->Errors >= 3; })) << k;
  }
  for (unsigned k = 0; k < 2; ++k) EXPECT_EQ(state.IntWorkers[k]->Errors, 0) << k;
  state.StopWorkers();
  for (unsigned k = 0; k < MaxProcessors; ++k) {
    EXPECT_EQ(state.FloatWorkers[k], nullptr);
    EXPECT_EQ(state.IntWorkers[k], nullptr);
  }
}

TEST_F(Pool, WorkersArePinnedOnePerProcessorAtBelowNormalPriority) {
  const std::vector<int> allowed = PinnedTo();
  state.ProcessorCount = std::min<unsigned>(unsigned(allowed.size()), 4);
  errno = 0;
  const int baseNice = getpriority(PRIO_PROCESS, getpid());
  state.StartWorkers();
  for (unsigned k = 0; k < state.ProcessorCount; ++k) {
    for (vcl::TThread* w : {static_cast<vcl::TThread*>(state.FloatWorkers[k]),
                            static_cast<vcl::TThread*>(state.IntWorkers[k])}) {
      EXPECT_EQ(PinnedTo(w->Handle), std::vector<int>{allowed[k]}) << k;
      EXPECT_EQ(vcl::GetThreadPriority(w->Handle), vcl::THREAD_PRIORITY_BELOW_NORMAL);
      EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(w->Handle)), baseNice + 2);
    }
  }
  EXPECT_EQ(state.FloatWorkers[state.ProcessorCount], nullptr);
  EXPECT_EQ(state.IntWorkers[state.ProcessorCount], nullptr);
}

// The second p of seeds 1 and 1 differs between 64-bit and 53-bit precision; a worker
// started from a thread at 53 bits must still load its own precision.
TEST(FloatWorker, LoadsItsOwnPrecisionWhateverItsCreatorUses) {
  const std::vector<double> table = FloatTable({2, 1, 1.0, 1.0});
  auto fill = [&](fCheck& w) {
    w.Reference = table.data();
    w.Iterations = 2;
    w.Stride = 1;
    w.SeedA = w.SeedB = 1.0;
  };
  const std::uint16_t saved = FloatControlWord();
  SetFloatControlWord(0x027F);  // 53-bit significand, all exceptions masked
  {
    fCheck here(true);  // the same pass on this thread, at 53 bits, sees the difference
    fill(here);
    FloatPass(here, [] { return false; });
    EXPECT_EQ(here.Errors, 1);
  }
  fCheck w(true);
  fill(w);
  w.Resume();
  SetFloatControlWord(saved);
  ASSERT_TRUE(Running(w));
  w.Terminate();
  ASSERT_TRUE(Eventually([&] { return w.Finished.load(); }));
  EXPECT_EQ(w.Errors, 0);
}

TEST_F(Pool, WorkersWithoutDataRunEmptyPassesAndStillStop) {
  state.FloatIterations = state.IntIterations = 0;
  state.FloatReference = nullptr;
  state.IntReference = nullptr;
  state.ProcessorCount = 1;
  state.StartWorkers();
  fCheck* f = state.FloatWorkers[0];
  iCheck* i = state.IntWorkers[0];
  ASSERT_TRUE(Running(*f) && Running(*i));
  f->Terminate();
  i->Terminate();
  EXPECT_TRUE(Eventually([&] { return f->Finished && i->Finished; }));
  EXPECT_EQ(f->Errors, 0);
  EXPECT_EQ(i->Errors, 0);
}

TEST_F(Pool, AStopInTheMiddleOfAPassFinishesWithTheCursorAtZero) {
  // A pass of a million iterations takes about 10 ms: the stop, sent as soon as the first
  // pass is seen complete, comes in the middle of the second.
  std::vector<std::int32_t> big = IntTable({1000000, 1000, 1009, -2003});
  iCheck w(true);
  w.Reference = big.data();
  w.Iterations = 1000000;
  w.Stride = 1000;
  w.SeedA = 1009;
  w.SeedB = -2003;
  w.Resume();
  ASSERT_TRUE(Running(w));  // the next pass takes about 10 ms of processor time
  w.Terminate();
  ASSERT_TRUE(Eventually([&] { return w.Finished.load(); }));
  EXPECT_EQ(w.Cursor, 0);
  EXPECT_EQ(w.Errors, 0);
  EXPECT_TRUE(Eventually([&] { return w.Ended(); }));
}

TEST_F(Pool, TheStopEndsForFaultedAndNeverStartedWorkers) {
  state.ProcessorCount = 3;
  // Slot 0: an integer worker that faults at once (seed A 0), with an error-free float one.
  state.IntWorkers[0] = new iCheck(true);
  state.IntWorkers[0]->Reference = ints.data();
  state.IntWorkers[0]->Iterations = 10;
  state.IntWorkers[0]->Stride = 1;
  state.IntWorkers[0]->Resume();
  state.FloatWorkers[0] = new fCheck(true);
  state.FloatWorkers[0]->Resume();
  // Slot 1: never resumed. Slot 2: empty.
  state.FloatWorkers[1] = new fCheck(true);
  state.IntWorkers[1] = new iCheck(true);
  EXPECT_TRUE(Eventually([&] { return state.IntWorkers[0]->Ended(); }));
  EXPECT_FALSE(state.IntWorkers[0]->Finished);
  EXPECT_EQ(state.IntWorkers[0]->Errors, 1);  // the fault counts as an error
  state.StopWorkers();
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_EQ(state.FloatWorkers[k], nullptr);
    EXPECT_EQ(state.IntWorkers[k], nullptr);
  }
}

}  // namespace
