// The Overheat! command: the question, the answers, the priorities, and the monitor paused
// for the whole command.
#include <unistd.h>

#include "FormFixture.h"
#include "vcl/Windows.h"

namespace {

using apptest::FormTest;
using namespace vcl;

class OverheatTest : public FormTest {
 protected:
  TForm1& Start() {
    outside.processors = 2;
    TForm1& f = Create();
    outside.whileDialogOpen = [this] { timerDuringQuestion.push_back(Form1->Timer1->Enabled()); };
    return f;
  }
  // The level every worker has, or -100 when they differ.
  int WorkerLevel() const {
    const int level = GetThreadPriority(Form1->FloatWorkers[0]->Handle);
    for (unsigned k = 0; k < Form1->ProcessorCount; ++k)
      if (GetThreadPriority(Form1->FloatWorkers[k]->Handle) != level ||
          GetThreadPriority(Form1->IntWorkers[k]->Handle) != level)
        return -100;
    return level;
  }
  std::vector<bool> timerDuringQuestion;
};

const char* const Question = "You say about overhead CPU and FPU.\nAre you sure?";

TEST_F(OverheatTest, NoLeavesTheButtonPressedAndThePrioritiesAsTheyWere) {
  TForm1& f = Start();
  outside.dialogAnswers = {mrNo};
  f.lbut4Click(f.lbut3);
  EXPECT_EQ(outside.Texts("MessageDlg"), std::vector<std::string>{Question});
  EXPECT_EQ(timerDuringQuestion, std::vector<bool>{false});
  EXPECT_EQ(f.lbut4->Tag(), 1);
  EXPECT_EQ(f.lbut4->Left(), 143);
  EXPECT_EQ(f.lbut4->Top(), 130);
  EXPECT_EQ(WorkerLevel(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_TRUE(f.Timer1->Enabled());

  // The next click releases it without asking and applies the normal settings.
  f.lbut4Click(f.lbut4);
  EXPECT_EQ(outside.Count("MessageDlg"), 1);
  EXPECT_EQ(f.lbut4->Tag(), 0);
  EXPECT_EQ(f.lbut4->Left(), 141);
  EXPECT_EQ(WorkerLevel(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_TRUE(f.Timer1->Enabled());
}

// Every answer but No switches the mode on; switching off needs no question.
TEST_F(OverheatTest, AnyOtherAnswerRaisesEveryWorkerAndOffPutsThemBack) {
  // Raising priorities needs privilege; without it the calls are refused and ignored.
  const int raised = geteuid() == 0 ? THREAD_PRIORITY_HIGHEST : THREAD_PRIORITY_BELOW_NORMAL;
  TForm1& f = Start();
  for (int answer : {mrYes, mrCancel, mrNone}) {
    outside.dialogAnswers = {answer};
    f.lbut4Click(f.lbut4);
    EXPECT_EQ(f.lbut4->Tag(), 1) << answer;
    EXPECT_EQ(WorkerLevel(), raised) << answer;
    EXPECT_TRUE(f.Timer1->Enabled());
    f.lbut4Click(f.lbut4);
    EXPECT_EQ(f.lbut4->Tag(), 0) << answer;
    EXPECT_EQ(WorkerLevel(), THREAD_PRIORITY_BELOW_NORMAL) << answer;
    EXPECT_TRUE(f.Timer1->Enabled());
  }
  EXPECT_EQ(outside.Count("MessageDlg"), 3);
  EXPECT_EQ(timerDuringQuestion, std::vector<bool>(3, false));
}

// A start-up that failed part-way leaves empty slots; the command skips them.
TEST_F(OverheatTest, EmptyWorkerSlotsAreSkipped) {
  outside.screen = {40000, 40000};  // start-up ends before the workers
  TForm1& f = Create();
  f.ProcessorCount = 2;
  outside.dialogAnswers = {mrYes};
  f.lbut4Click(f.lbut4);
  f.lbut4Click(f.lbut4);
  EXPECT_EQ(f.lbut4->Tag(), 0);
  EXPECT_TRUE(f.Timer1->Enabled());
}

}  // namespace
