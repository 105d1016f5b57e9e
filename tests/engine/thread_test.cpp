// TThread and the system-call stand-ins it works with.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Support.h"
#include "tests/support/Child.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows.h"
#include "vcl/testing/TestOutside.h"

namespace {

using namespace std::chrono_literals;

// Counts its runs; runs until told to stop, or throws when asked to. When given `left`, it
// adds one to it as the last thing Execute does (the counter outlives the thread object).
class Probe : public vcl::TThread {
 public:
  explicit Probe(bool throws = false, std::atomic<int>* left = nullptr)
      : TThread(true), m_throws(throws), m_left(left) {}
  std::atomic<int> runs{0};

 protected:
  void Execute() override {
    ++runs;
    if (m_throws) throw std::runtime_error("escapes Execute");
    // Read now: a stop by destruction comes once this class's part of the object is gone.
    std::atomic<int>* const left = m_left;
    while (!Terminated()) std::this_thread::sleep_for(1ms);
    if (left) ++*left;
  }

 private:
  bool m_throws;
  std::atomic<int>* m_left;
};

TEST(TThread, RunsExecuteOnceOnlyAfterResume) {
  Probe t;
  EXPECT_NE(t.Handle, 0u);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.runs, 0);
  t.Resume();
  t.Resume();
  EXPECT_TRUE(Eventually([&] { return t.runs == 1; }));
  EXPECT_FALSE(t.Ended());
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  EXPECT_TRUE(Eventually([&] { return t.Ended(); }));
  EXPECT_EQ(t.runs, 1);
}

TEST(TThread, AThreadStoppedBeforeItRanSkipsExecuteAndEnds) {
  Probe t;
  t.Terminate();
  EXPECT_TRUE(Eventually([&] { return t.Ended(); }));
  t.Resume();
  EXPECT_EQ(t.runs, 0);
}

// Destroying a thread that never ran lets it end without running Execute; destroying a
// running one returns only once its Execute has seen Terminated and left.
TEST(TThread, DestructionStopsAndWaitsForRunningAndNeverRunThreads) {
  std::atomic<int> left{0};
  auto never = std::make_unique<Probe>(false, &left);
  auto running = std::make_unique<Probe>(false, &left);
  running->Resume();
  ASSERT_TRUE(Eventually([&] { return running->runs == 1; }));
  never.reset();
  EXPECT_EQ(left, 0);
  running.reset();
  EXPECT_EQ(left, 1);
}

TEST(TThread, AnExceptionLeavingExecuteEndsOnlyThatThread) {
  Probe t(true);
  t.Resume();
  EXPECT_TRUE(Eventually([&] { return t.Ended(); }));
  EXPECT_EQ(t.runs, 1);
}

TEST(TThread, OnlySuspendedCreationIsOffered) {
  struct Started : vcl::TThread {
    Started() : TThread(false) {}
    void Execute() override {}
  };
  EXPECT_THROW(Started(), vcl::Exception);
}

TEST(GetSystemInfo, ReportsTheProcessorsCappedToTheRunStatesCapacity) {
  vcl::TestOutside outside;
  struct Case {
    unsigned seen, reported;
  } cases[] = {{1, 1}, {2, 2}, {32, 32}, {128, 128}, {200, 128}, {0, 1}};
  for (const Case& c : cases) {
    outside.processors = c.seen;
    vcl::SYSTEM_INFO info;
    vcl::GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, c.reported) << c.seen;
  }
}

TEST(Affinity, MaskBitsAndIndicesNameTheProcessorsTheProcessMayUse) {
  const std::vector<int> allowed = PinnedTo();
  const unsigned n = unsigned(allowed.size());
  Probe t;
  for (unsigned k = 0; k < n && k < 32; ++k) {
    EXPECT_NE(vcl::SetThreadAffinityMask(t.Handle, vcl::DWORD_PTR(1) << k), 0u) << k;
    EXPECT_EQ(PinnedTo(t.Handle), std::vector<int>{allowed[k]}) << k;
    EXPECT_NE(vcl::SetThreadAffinityIndex(t.Handle, k), 0) << k;
    EXPECT_EQ(PinnedTo(t.Handle), std::vector<int>{allowed[k]}) << k;
  }
  // The previous mask comes back; a mask or index past the processors changes nothing.
  EXPECT_EQ(vcl::SetThreadAffinityMask(t.Handle, 1), vcl::DWORD_PTR(1) << ((n - 1) % 32));
  if (n < 64) {
    EXPECT_EQ(vcl::SetThreadAffinityMask(t.Handle, vcl::DWORD_PTR(1) << n), 0u);
  }
  EXPECT_EQ(vcl::SetThreadAffinityIndex(t.Handle, n), 0);
  EXPECT_EQ(PinnedTo(t.Handle), std::vector<int>{allowed[0]});
}

TEST(Affinity, HandlesOfEndedOrUnknownThreadsAreRefused) {
  vcl::THandle gone;
  {
    Probe t;
    gone = t.Handle;
  }
  EXPECT_EQ(vcl::SetThreadAffinityMask(gone, 1), 0u);
  EXPECT_EQ(vcl::SetThreadAffinityIndex(gone, 0), 0);
  EXPECT_EQ(vcl::SetThreadPriority(gone, vcl::THREAD_PRIORITY_NORMAL), 0);
  EXPECT_EQ(vcl::GetThreadPriority(gone), vcl::THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_EQ(vcl::SetPriorityClass(vcl::HANDLE(getpid()), vcl::NORMAL_PRIORITY_CLASS), 0);
}

int NiceOf(vcl::THandle h) {
  errno = 0;
  return getpriority(PRIO_PROCESS, id_t(h));
}

// Each thread's nice value is the class's plus its level's offset; with privilege the
// class can be raised, without it the refused change leaves everything as it was.
TEST(Priority, ThreadNiceIsClassPlusLevelOffset) {
  const int startNice = NiceOf(vcl::THandle(getpid()));
  Probe t;
  EXPECT_EQ(vcl::GetThreadPriority(t.Handle), vcl::THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(vcl::SetThreadPriority(t.Handle, 5), 0);
  ASSERT_NE(vcl::SetThreadPriority(t.Handle, vcl::THREAD_PRIORITY_BELOW_NORMAL), 0);
  EXPECT_EQ(NiceOf(t.Handle), startNice + 2);
  EXPECT_EQ(vcl::GetThreadPriority(t.Handle), vcl::THREAD_PRIORITY_BELOW_NORMAL);

  if (vcl::SetPriorityClass(vcl::GetCurrentProcess(), vcl::HIGH_PRIORITY_CLASS)) {
    EXPECT_EQ(NiceOf(vcl::THandle(getpid())), -10);
    EXPECT_EQ(NiceOf(t.Handle), -8);
    ASSERT_NE(vcl::SetThreadPriority(t.Handle, vcl::THREAD_PRIORITY_HIGHEST), 0);
    EXPECT_EQ(NiceOf(t.Handle), -14);
    ASSERT_NE(vcl::SetPriorityClass(vcl::GetCurrentProcess(), vcl::NORMAL_PRIORITY_CLASS), 0);
    EXPECT_EQ(NiceOf(vcl::THandle(getpid())), 0);
    EXPECT_EQ(NiceOf(t.Handle), -4);
    setpriority(PRIO_PROCESS, id_t(getpid()), startNice);
  } else {
    EXPECT_EQ(NiceOf(vcl::THandle(getpid())), startNice);
    EXPECT_EQ(NiceOf(t.Handle), startNice + 2);
  }
}

// Without privilege a raise goes to the seam's priority service (RealtimeKit on the
// desktop); where that refuses too, nothing changes and standard error says so once.
TEST(Priority, ARaiseTheKernelRefusesIsAskedOfThePriorityService) {
  struct Case {
    bool grants;
    const char* expected;
  } cases[] = {
      {true,
       "below 1, high 1, highest 1, level 2; asked main -10, worker -8, worker -14; "
       "stderr lines 0"},
      {false, "below 1, high 0, highest 0, level -1; asked main -10, worker -4; stderr lines 1"},
  };
  // The values above are those of a process started at nice 0 (the class's first value).
  if (NiceOf(vcl::THandle(getpid())) != 0) GTEST_SKIP() << "the values are for nice 0";
  for (const Case& c : cases) {
    const std::string result = testsupport::RunInChild(
        [&c] {
          vcl::TestOutside outside;
          outside.priorityServiceGrants = c.grants;
          char errName[] = "/tmp/dravenkel-priority-XXXXXX";
          const int err = mkstemp(errName);
          if (err < 0) return std::string("no stderr file");
          unlink(errName);
          dup2(err, 2);
          std::string r;
          {
            Probe t;
            const auto worker = std::to_string(t.Handle);
            const auto main = std::to_string(getpid());
            r += "below " + std::to_string(vcl::SetThreadPriority(
                                t.Handle, vcl::THREAD_PRIORITY_BELOW_NORMAL));
            r += ", high " + std::to_string(vcl::SetPriorityClass(vcl::GetCurrentProcess(),
                                                                  vcl::HIGH_PRIORITY_CLASS));
            r += ", highest " +
                 std::to_string(vcl::SetThreadPriority(t.Handle, vcl::THREAD_PRIORITY_HIGHEST));
            // A second refusal says nothing more.
            vcl::SetThreadPriority(t.Handle, vcl::THREAD_PRIORITY_HIGHEST);
            r += ", level " + std::to_string(vcl::GetThreadPriority(t.Handle)) + "; asked";
            std::string sep = " ";
            std::string previous;
            for (const std::string& asked : outside.Texts("RaisePriority")) {
              if (asked == previous) continue;  // the repeated refusal
              previous = asked;
              const std::string tid = asked.substr(0, asked.find(' '));
              r += sep +
                   (tid == main     ? "main"
                    : tid == worker ? "worker"
                                    : "other") +
                   asked.substr(asked.find(' '));
              sep = ", ";
            }
          }
          std::fflush(stderr);
          lseek(err, 0, SEEK_SET);
          char text[4096];
          const ssize_t n = read(err, text, sizeof text);
          r += "; stderr lines " + std::to_string(n > 0 ? std::count(text, text + n, '\n') : 0);
          return r;
        },
        true);
    EXPECT_EQ(result, c.expected) << "grants " << c.grants;
  }
}

}  // namespace
