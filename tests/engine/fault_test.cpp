// Hardware faults on the check threads, and a stop that does not wait forever.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support.h"
#include "engine/RunState.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"
#include "vcl/Classes.h"
#include "vcl/Faults.h"

namespace {

using namespace std::chrono_literals;

// Faults the processor raises, each by one instruction.
enum class Fault { InvalidAddress, DivideByZero, DivideOverflow, IllegalInstruction };

void Raise(Fault fault) {
  switch (fault) {
    case Fault::InvalidAddress: {
      std::uintptr_t address = 16;  // the first page is never mapped
      int value;
      asm volatile("movl (%1), %0" : "=r"(value) : "r"(address) : "memory");
      break;
    }
    case Fault::DivideByZero:
    case Fault::DivideOverflow: {
      const int divisor = fault == Fault::DivideByZero ? 0 : -1;
      int low = INT32_MIN, high = -1;
      asm volatile("idivl %2" : "+a"(low), "+d"(high) : "r"(divisor));
      break;
    }
    case Fault::IllegalInstruction:
      asm volatile("ud2");
      break;
  }
}

const Fault kFaults[] = {Fault::InvalidAddress, Fault::DivideByZero, Fault::DivideOverflow,
                         Fault::IllegalInstruction};

// An integer worker whose Execute counts a mismatch, then faults; what follows the fault must
// never run.
class FaultingCheck : public iCheck {
 public:
  explicit FaultingCheck(Fault fault) : iCheck(true), m_fault(fault) {}
  std::atomic<bool> pastFault{false};
  std::atomic<int> faultedCalls{0};
  std::thread::id executeThread, faultedThread;

 protected:
  void Execute() override {
    executeThread = std::this_thread::get_id();
    AddError(Errors);
    Raise(m_fault);
    pastFault = true;
  }
  void Faulted() override {
    faultedThread = std::this_thread::get_id();
    ++faultedCalls;
    iCheck::Faulted();
  }

 private:
  Fault m_fault;
};

TEST(HardwareFault, OnACheckWorkerCountsOneErrorAndEndsItsRunAlone) {
  for (Fault fault : kFaults) {
    SCOPED_TRACE(int(fault));
    FaultingCheck w(fault);
    w.Resume();
    ASSERT_TRUE(Eventually([&] { return w.Ended(); }));
    EXPECT_FALSE(w.pastFault);
    EXPECT_EQ(w.faultedCalls, 1);
    EXPECT_EQ(w.faultedThread, w.executeThread);
    EXPECT_EQ(w.Errors.load(), 2);  // the mismatch, and the fault
    EXPECT_FALSE(w.Finished.load());
  }
}

TEST(HardwareFault, OnOneWorkerLeavesTheOthersRunning) {
  FaultingCheck faulty(Fault::InvalidAddress);
  TRunState state;
  state.ProcessorCount = 1;
  state.IntWorkers[0] = &faulty;
  faulty.Resume();
  ASSERT_TRUE(Eventually([&] { return faulty.Ended(); }));
  // A worker faulting afterwards is contained the same way: the handlers stay.
  FaultingCheck second(Fault::DivideByZero);
  second.Resume();
  ASSERT_TRUE(Eventually([&] { return second.Ended(); }));
  EXPECT_EQ(second.Errors.load(), 2);
  // A fault ended the worker: the stop counts it as stopped, at once.
  EXPECT_EQ(state.WaitForWorkers(), 0u);
  state.IntWorkers[0] = nullptr;
}

// A floating-point worker that ignores the stop until released.
class StuckCheck : public fCheck {
 public:
  StuckCheck() : fCheck(true) {}
  std::atomic<bool> release{false};
  std::atomic<bool> running{false};

 protected:
  void Execute() override {
    running = true;
    while (!release) std::this_thread::sleep_for(1ms);
  }
};

// A stop with a stuck floating-point worker on processor 1 and a healthy integer worker on
// processor 0 (no table: its passes are empty, it stops at once), both running. `said`
// gathers what the wait reports ("F1", or "F1 uncounted" for a wait cut short).
class StuckStop : public ::testing::Test {
 protected:
  void SetUp() override {
    state.ProcessorCount = 2;
    state.FloatReference = static_cast<double*>(std::malloc(sizeof(double) * 2));
    state.FloatWorkers[1] = stuck;
    state.IntWorkers[0] = healthy;
    stuck->Resume();
    healthy->Resume();
    ASSERT_TRUE(Eventually([&] { return stuck->running.load(); }));
    wait.NotStopped = [this](TCheckKind kind, std::uint32_t processor, bool counted) {
      said.push_back((kind == FloatCheck ? "F" : "I") + std::to_string(processor) +
                     (counted ? "" : " uncounted"));
    };
  }
  // Left running either way: never freed, and the tables stay, since its thread may still
  // read them. The test, not the program, ends the stuck thread.
  void ExpectLeftRunning() {
    EXPECT_EQ(state.AbandonedWorkers, 1u);
    state.FreeWorkers();
    EXPECT_EQ(state.FloatWorkers[1], nullptr);
    state.FreeReferenceData();
    EXPECT_NE(state.FloatReference, nullptr);
  }
  void TearDown() override {
    stuck->release = true;
    state.FloatWorkers[1] = nullptr;
    delete stuck;
    state.AbandonedWorkers = 0;
    state.FreeWorkers();  // the healthy worker, when a test ended before it was freed
    state.FreeReferenceData();
  }

  TRunState state;
  StuckCheck* stuck = new StuckCheck;
  iCheck* healthy = new iCheck(true);
  std::vector<std::string> said;
  TStopWait wait;
};

TEST_F(StuckStop, AWorkerThatDoesNotStopCountsOneErrorAndIsLeftRunning) {
  state.TerminateWorkers();
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(state.WaitForWorkers(wait), 1u);
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_GE(waited, 5000ms);  // the stuck worker was given its time
  EXPECT_EQ(said, std::vector<std::string>{"F1"});
  EXPECT_EQ(stuck->Errors.load(), 1);
  EXPECT_EQ(healthy->Errors.load(), 0);
  ExpectLeftRunning();
}

TEST_F(StuckStop, AWaitCutShortLeavesTheWorkerRunningWithoutAnError) {
  // The user asks again once the healthy worker has stopped (at the third pause at the
  // earliest): the wait ends there, before its 5 s.
  int pauses = 0;
  wait.Pause = [&](int milliseconds) {
    EXPECT_EQ(milliseconds, 1);
    return ++pauses >= 3 && healthy->Done();
  };
  state.TerminateWorkers();
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(state.WaitForWorkers(wait), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - began, state.StopAllowance());
  EXPECT_EQ(said, std::vector<std::string>{"F1 uncounted"});
  EXPECT_EQ(stuck->Errors.load(), 0);
  EXPECT_EQ(healthy->Errors.load(), 0);
  ExpectLeftRunning();
}

TEST(StopWorkers, AllowsFiveSecondsPlusFourTimesTheLongestPass) {
  TRunState state;
  EXPECT_EQ(state.StopAllowance(), 5000ms);
  state.ProcessorCount = 2;
  fCheck f(true);
  iCheck i(true);
  state.FloatWorkers[0] = &f;
  state.IntWorkers[1] = &i;
  f.LongestPassMicroseconds = 30000;
  i.LongestPassMicroseconds = 250000;
  EXPECT_EQ(state.StopAllowance(), 6000ms);
  state.FloatWorkers[0] = nullptr;
  state.IntWorkers[1] = nullptr;
}

#ifndef _WIN32

// A sanitizer's runtime takes the fault once the handler hands it back (it reports and
// exits); without one the system's default action ends the process by the signal.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Whether the child ended by the fault `signal`: by that signal, or by a sanitizer's report.
testing::AssertionResult EndedByFault(int status, int signal) {
  if (WIFSIGNALED(status) && WTERMSIG(status) == signal) return testing::AssertionSuccess();
  if (kSanitized && WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "status " << status;
}

// Runs `body` in a child process whose fault notice goes to `log`; returns how it ended.
int EndOfChild(const std::string& log, void (*body)()) {
  const pid_t pid = fork();
  if (pid == 0) {
    vcl::SetFaultNotice(log, "Crashed: ", " elsewhere: \t now \r\n");
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HardwareFault, ElsewhereEndsTheProgramAsTheSystemDoesAfterOneLogLine) {
  static Fault current;
  const struct {
    Fault fault;
    int signal;
    const char* words;
  } cases[] = {
      {Fault::InvalidAddress, SIGSEGV, "invalid memory access"},
      {Fault::DivideByZero, SIGFPE, "arithmetic fault"},
      {Fault::IllegalInstruction, SIGILL, "illegal instruction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    TempDir dir;
    const std::string log = (dir.path() / "Dravenkel.log").string();
    { std::ofstream(log) << "started\r\n"; }
    current = c.fault;
    const int status = EndOfChild(log, [] { Raise(current); });
    EXPECT_TRUE(EndedByFault(status, c.signal));
    EXPECT_EQ(Read(log), std::string("started\r\nCrashed: ") + c.words + " elsewhere: \t now \r\n");
  }
}

TEST(HardwareFault, SentByAnotherProcessIsNotContained) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not start threads in a child forked from threads";
#endif
  TempDir dir;
  const std::string log = (dir.path() / "Dravenkel.log").string();
  // A worker that waits to be killed: SIGSEGV sent to its thread is no fault of its own.
  const int status = EndOfChild(log, [] {
    StuckCheck w;
    w.Resume();
    syscall(SYS_tgkill, getpid(), pid_t(w.Handle), SIGSEGV);
    std::this_thread::sleep_for(10s);
    w.release = true;
  });
  EXPECT_TRUE(EndedByFault(status, SIGSEGV));
  EXPECT_EQ(Read(log), "Crashed: invalid memory access elsewhere: \t now \r\n");
}

#endif

}  // namespace
