// The worker pool with real threads: start order and placement, errors counted by every
// worker, and stops that always end. Workers run only until the test has seen what it
// needs, at most a fraction of a second.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "Support.h"
#include "engine/RunState.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"
#include "vcl/Windows.h"
#include "vcl/testing/TestOutside.h"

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

// The thread calls the pool made, in order, each named by its worker: "F3 Mask 8" is the
// affinity mask of the floating-point worker in slot 3, "I0 Resume" the integer worker of
// slot 0 let run.
std::vector<std::string> ThreadCalls(const vcl::TestOutside& outside, const TRunState& state) {
  std::map<std::string, std::string> workers;  // Handle -> name
  for (unsigned k = 0; k < MaxProcessors; ++k) {
    if (state.FloatWorkers[k])
      workers[std::to_string(state.FloatWorkers[k]->Handle)] = "F" + std::to_string(k);
    if (state.IntWorkers[k])
      workers[std::to_string(state.IntWorkers[k]->Handle)] = "I" + std::to_string(k);
  }
  std::vector<std::string> calls;
  for (const std::string& text : outside.Texts("Thread")) {
    std::istringstream in(text);
    std::string call, handle, value;
    in >> call >> handle >> value;
    const auto worker = workers.find(handle);
    calls.push_back((worker == workers.end() ? "?" : worker->second) + " " + call +
                    (value.empty() ? "" : " " + value));
  }
  return calls;
}

// Every floating-point worker is created, lowered to below normal (-1), pinned and let run
// before the first integer worker is created; the integer workers then follow the same way.
// Slot k is pinned by the mask 1 << k; the 32-bit mask runs out at slot 32, so from there
// on a slot is pinned by its index. Each kind's masks start again at 1.
TEST_F(Pool, WorkersAreMadeOneKindAfterTheOtherEachLoweredThenPinnedThenResumed) {
  struct Case {
    unsigned processors;
    const char* lastSlot;  // how the last slot of each kind is pinned
  } cases[] = {
      {1, "Mask 1"},    {2, "Mask 2"},    {31, "Mask 1073741824"}, {32, "Mask 2147483648"},
      {33, "Index 32"}, {64, "Index 63"}, {65, "Index 64"},        {MaxProcessors, "Index 127"},
  };
  // The double also stops each worker as soon as its slot holds it (at its priority call):
  // stopped before it ever runs, it skips Execute, so none of the hundreds made here spins.
  struct Recorder : vcl::TestOutside {
    TRunState* pool = nullptr;
    void ThreadCalled(vcl::TThreadCall call, std::uintptr_t thread, std::int64_t value) override {
      vcl::TestOutside::ThreadCalled(call, thread, value);
      if (call != vcl::TThreadCall::SetPriority) return;
      for (unsigned k = 0; k < MaxProcessors; ++k)
        for (vcl::TThread* w : {static_cast<vcl::TThread*>(pool->FloatWorkers[k]),
                                static_cast<vcl::TThread*>(pool->IntWorkers[k])})
          if (w && w->Handle == thread) w->Terminate();
    }
  } outside;
  outside.pool = &state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processors);
    outside.events.clear();
    state.ProcessorCount = c.processors;
    state.StartWorkers();
    std::vector<std::string> expected;
    for (const char* kind : {"F", "I"})
      for (unsigned k = 0; k < c.processors; ++k) {
        const std::string w = kind + std::to_string(k);
        const std::string pin =
            k < 32 ? "Mask " + std::to_string(std::uint64_t(1) << k) : "Index " + std::to_string(k);
        expected.insert(expected.end(),
                        {w + " Create", w + " Priority -1", w + " " + pin, w + " Resume"});
      }
    const std::vector<std::string> calls = ThreadCalls(outside, state);
    EXPECT_EQ(calls, expected);
    const std::string last = std::to_string(c.processors - 1) + " " + c.lastSlot;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "F" + last), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "I" + last), 1);
    if (c.processors < MaxProcessors) {
      EXPECT_EQ(state.FloatWorkers[c.processors], nullptr);
      EXPECT_EQ(state.IntWorkers[c.processors], nullptr);
    }
    state.StopWorkers();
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
