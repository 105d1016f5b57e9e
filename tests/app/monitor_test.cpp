// The error monitor and the automatic shutdown: what one tick logs, requests, shows and
// sounds, with counters set by the test (quiet workers) and with real workers counting
// against a corrupted reference file.
#include <climits>

#include "FormFixture.h"

namespace {

using namespace vcl;

class MonitorTest : public apptest::FormTest {
 protected:
  // A started window whose workers have left their loops, so the test alone sets counts.
  TForm1& Quiet(unsigned processors) {
    outside.processors = processors;
    TForm1& f = Create();
    QuietWorkers();
    logLines = LogMessages().size();
    return f;
  }
  void Tick() { FormDriver(*Form1).Tick(*Form1->Timer1); }
  // Log messages written since Quiet.
  std::vector<std::string> NewLines() const {
    std::vector<std::string> all = LogMessages();
    return {all.begin() + std::ptrdiff_t(logLines), all.end()};
  }
  std::vector<std::string> Captions() const {
    TForm1& f = *Form1;
    return {f.Label4->Caption(), f.Label8->Caption(), f.Label5->Caption(), f.Label10->Caption()};
  }
  std::size_t logLines = 0;
};

TEST_F(MonitorTest, ACleanRunShowsZerosAndBeepsOnceAtTheFirstTick) {
  TForm1& f = Quiet(2);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"000", "000", "000", "000"}));
  Tick();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"0", "0", "0", "0"}));
  EXPECT_EQ(NewLines(), std::vector<std::string>{});
  EXPECT_EQ(outside.Texts("Beep"), std::vector<std::string>{"48"});  // MB_ICONWARNING
  Tick();
  Tick();
  EXPECT_EQ(outside.Count("Beep"), 1);
  EXPECT_TRUE(f.Timer1->Enabled());
}

TEST_F(MonitorTest, ExactlyOneErrorBeforeTheFirstTickDoesNotBeep) {
  TForm1& f = Quiet(1);
  f.IntWorkers[0]->Errors = 1;
  Tick();
  EXPECT_EQ(NewLines(), std::vector<std::string>{"Integer Operaions Error, Processor #0"});
  EXPECT_EQ(outside.Count("Beep"), 0);
}

// One line per changed worker, however much it changed; floating-point lines first, each
// kind in ascending processor order; totals are the sums of the whole counts.
TEST_F(MonitorTest, EachChangedWorkerGivesOneLineInOrderAndTheTotalsSumTheCounts) {
  TForm1& f = Quiet(4);
  Tick();
  outside.events.clear();
  f.IntWorkers[0]->Errors = 1;
  f.FloatWorkers[3]->Errors = 2;
  f.FloatWorkers[2]->Errors = 5;
  Tick();
  EXPECT_EQ(NewLines(), (std::vector<std::string>{"Floating Point Error, Processor #2",
                                                  "Floating Point Error, Processor #3",
                                                  "Integer Operaions Error, Processor #0"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"7", "7", "1", "1"}));
  EXPECT_EQ(outside.Count("Beep"), 1);
  EXPECT_EQ(outside.Count("Shutdown"), 0);  // not armed

  f.FloatWorkers[2]->Errors = 6;
  Tick();
  EXPECT_EQ(NewLines().back(), "Floating Point Error, Processor #2");
  EXPECT_EQ(NewLines().size(), 4u);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"8", "8", "1", "1"}));
  EXPECT_EQ(outside.Count("Beep"), 2);
}

TEST_F(MonitorTest, CountsAndTotalsWrapAroundAs32BitValues) {
  TForm1& f = Quiet(2);
  f.FloatWorkers[0]->Errors = INT_MAX;
  f.FloatWorkers[1]->Errors = 1;
  f.IntWorkers[0]->Errors = -5;  // a counter that wrapped
  Tick();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"-2147483648", "-2147483648", "-5", "-5"}));
}

// Armed: each changed worker's request follows its own line, so the log holds the cause
// before the request is made; one tick asks as often as it logs.
TEST_F(MonitorTest, ArmedTwoChangesGiveLineRequestLineRequest) {
  TForm1& f = Quiet(2);
  Tick();
  f.lb9Click(&f);
  ASSERT_EQ(f.lb10->Tag(), 1);
  std::vector<std::size_t> linesAtRequest;
  outside.onShutdown = [&] { linesAtRequest.push_back(NewLines().size()); };
  f.FloatWorkers[1]->Errors = 3;
  f.IntWorkers[0]->Errors = 1;
  Tick();
  EXPECT_EQ(NewLines(), (std::vector<std::string>{"Floating Point Error, Processor #1",
                                                  "Integer Operaions Error, Processor #0"}));
  EXPECT_EQ(linesAtRequest, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(
      outside.Texts("Shutdown"),
      std::vector<std::string>(2, "Dravenkel found error in CPU/FPU! System will be shutdown."));
  // Nothing changed: no further request; a later change asks again.
  Tick();
  EXPECT_EQ(outside.Count("Shutdown"), 2);
  f.FloatWorkers[1]->Errors = 4;
  Tick();
  EXPECT_EQ(outside.Count("Shutdown"), 3);
}

TEST_F(MonitorTest, ArmedOnlyAfterErrorsWereCountedRequestsNothingUntilACountChanges) {
  TForm1& f = Quiet(1);
  f.FloatWorkers[0]->Errors = 2;
  Tick();
  f.lb9Click(&f);
  Tick();
  EXPECT_EQ(outside.Count("Shutdown"), 0);
  f.FloatWorkers[0]->Errors = 3;
  Tick();
  EXPECT_EQ(outside.Count("Shutdown"), 1);
}

TEST_F(MonitorTest, SwitchedOffAgainRequestsNothing) {
  TForm1& f = Quiet(1);
  f.lb9Click(&f);
  f.lb9Click(&f);
  f.IntWorkers[0]->Errors = 7;
  Tick();
  EXPECT_EQ(NewLines().size(), 1u);
  EXPECT_EQ(outside.Count("Shutdown"), 0);
}

// A tick that fails part-way is reported, and the monitor goes on ticking.
TEST_F(MonitorTest, ATickThatFailsPartWaySwitchesTheTimerOnAgain) {
  TForm1& f = Quiet(1);
  f.lb9Click(&f);
  outside.onShutdown = [] { throw Exception("no power-off today"); };
  f.FloatWorkers[0]->Errors = 1;
  Tick();
  EXPECT_EQ(outside.Texts("ErrorBox"), std::vector<std::string>{"Dravenkel|no power-off today"});
  EXPECT_TRUE(f.Timer1->Enabled());
  outside.onShutdown = nullptr;
  f.FloatWorkers[0]->Errors = 2;
  Tick();
  EXPECT_EQ(outside.Count("Shutdown"), 2);
}

// The honest way end to end: one wrong expected value in an otherwise valid reference table
// makes every worker count at that iteration of every pass.
TEST_F(MonitorTest, RealWorkersOnCorruptedDataGiveOneLinePerWorkerPerTickInOrder) {
  outside.processors = 2;
  WriteData("fF.dat", apptest::Corrupted(apptest::SmallFloat));
  WriteData("fI.dat", apptest::Corrupted(apptest::SmallInt));
  TForm1& f = Create();
  WaitUntil([&] {
    return f.FloatWorkers[0]->Errors > 0 && f.FloatWorkers[1]->Errors > 0 &&
           f.IntWorkers[0]->Errors > 0 && f.IntWorkers[1]->Errors > 0;
  });
  Tick();
  const std::string stamp = ": \t 12/15/26 12:34:56 \r\n";
  EXPECT_TRUE(Log().ends_with("Floating Point Error, Processor #0" + stamp +
                              "Floating Point Error, Processor #1" + stamp +
                              "Integer Operaions Error, Processor #0" + stamp +
                              "Integer Operaions Error, Processor #1" + stamp))
      << Log();
  EXPECT_EQ(f.Label8->Caption(),
            IntToStr(std::int64_t(f.LastFloatErrors[0]) + f.LastFloatErrors[1]));
  EXPECT_EQ(f.Label10->Caption(), IntToStr(std::int64_t(f.LastIntErrors[0]) + f.LastIntErrors[1]));
  EXPECT_EQ(outside.Count("Beep"), 1);
  EXPECT_EQ(outside.Count("Shutdown"), 0);
}

}  // namespace
