// The orderly close: the Close command from each of its three controls, a worker that ended
// by a fault, and the last log line on every way the window goes.
#include "FormFixture.h"

namespace {

using apptest::FormTest;
using namespace vcl;

// Where each of the Close command's controls can be clicked (client coordinates).
struct CloseControl {
  const char* name;
  int x, y;
};
void PrintTo(const CloseControl& c, std::ostream* os) {
  *os << c.name;
}
class CloseTest : public FormTest, public ::testing::WithParamInterface<CloseControl> {};

TEST_P(CloseTest, TheCloseCommandStopsTheMonitorFreesEveryWorkerAndEndsTheApplication) {
  outside.processors = 2;
  WriteData("fF.dat", apptest::Corrupted(apptest::SmallFloat));
  WriteData("fI.dat", apptest::Generated(apptest::SmallInt));
  TForm1& f = Create();
  FormDriver drive(f);
  drive.Tick(*f.Timer1);
  drive.Click(GetParam().x, GetParam().y);

  EXPECT_EQ(f.lb7->Caption(), "Closibg...");
  EXPECT_EQ(f.lb8->Caption(), "Closibg...");
  EXPECT_EQ(f.lb8->Left(), 143);
  EXPECT_EQ(f.lb8->Top(), 152);
  EXPECT_EQ(f.lb8->Tag(), 0);
  EXPECT_FALSE(f.Timer1->Enabled());
  for (unsigned i = 0; i < MaxProcessors; ++i) {
    ASSERT_EQ(f.FloatWorkers[i], nullptr) << i;
    ASSERT_EQ(f.IntWorkers[i], nullptr) << i;
  }
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(outside.Count("ErrorBox"), 0);

  // No tick after the close: nothing logged, nothing sounded.
  const std::string log = Log();
  const int beeps = outside.Count("Beep");
  drive.Tick(*f.Timer1);
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(outside.Count("Beep"), beeps);

  f.Free();
  Form1 = nullptr;
  EXPECT_EQ(LogMessages().back(), "Dravenkel Destroyed!");
}

INSTANTIATE_TEST_SUITE_P(FromEachControl, CloseTest,
                         ::testing::Values(CloseControl{"lb8", 150, 156},
                                           CloseControl{"lb7", 176, 166},
                                           CloseControl{"SpeedButton2", 234, 34}),
                         [](const auto& info) { return std::string(info.param.name); });

// A worker whose pass faults never sets Finished; its thread has ended, which the close
// counts as finished, so the close does not hang.
TEST_F(FormTest, TheCloseDoesNotWaitForAWorkerThatEndedByAFault) {
  // Seeds 1 and -1: iteration 0 gives (-1, 0) and x = 0, so iteration 1 divides by zero. The
  // file is valid as far as the loader can tell (its first pair is right).
  std::vector<std::uint8_t> trapping = EncodeHeader(TIntHeader{10, 1, 1, -1});
  trapping.resize(TIntHeader::Size + 11 * TIntHeader::PairSize);
  const std::int32_t firstP = -1;
  std::memcpy(trapping.data() + TIntHeader::Size, &firstP, 4);
  WriteData("fI.dat", trapping);
  TForm1& f = Create();
  WaitUntil([&] { return f.IntWorkers[0]->Ended(); });
  EXPECT_FALSE(f.IntWorkers[0]->Finished);
  f.lb7Click(f.lb7);
  EXPECT_EQ(f.IntWorkers[0], nullptr);
  EXPECT_EQ(f.FloatWorkers[0], nullptr);
}

// Any other close skips the stop; the destruction still frees the bitmaps and logs last,
// however the window is destroyed.
TEST_F(FormTest, AnyOtherCloseStillLogsTheLastLine) {
  TForm1& f = Create();
  f.Close();
  EXPECT_NE(f.FloatWorkers[0], nullptr);
  f.StopWorkers();  // the process would end them; a test ends them itself
  delete &f;
  Form1 = nullptr;
  EXPECT_EQ(LogMessages().front(), "Dravenkel started!");
  EXPECT_EQ(LogMessages().back(), "Dravenkel Destroyed!");
}

}  // namespace
