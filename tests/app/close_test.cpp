// The orderly close: the Close command from each of its three controls, a worker that ended
// by a fault (which counts as an error), and the last log line on every way the window goes.
#include <algorithm>
#include <limits>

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

  f.FreeReferenceData();  // the program leaves the tables to the process's end; a test cannot
  f.Free();
  Form1 = nullptr;
  EXPECT_EQ(LogMessages().back(), "Dravenkel Destroyed!");
}

INSTANTIATE_TEST_SUITE_P(FromEachControl, CloseTest,
                         ::testing::Values(CloseControl{"lb8", 150, 156},
                                           CloseControl{"lb7", 176, 166},
                                           CloseControl{"SpeedButton2", 234, 34}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pass that faults is a wrong result: the worker counts one error and ends without
// Finished, the monitor reports it like a mismatch, and the close does not wait for it.
// The files are sound in every way a loader can see (seeds, first pair, size, checksum);
// their passes fault only later, as a faulty processor's would.
TEST_F(FormTest, AFaultCountsAsAnErrorAndTheCloseDoesNotWaitForIt) {
  // Floating-point: a NaN expected at pair 1, an invalid operation at its comparison.
  std::vector<std::uint8_t> floats = GenerateFile(apptest::SmallFloat).Bytes;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(&floats.at(TFloatHeader::Size + TFloatHeader::PairSize), &nan, sizeof nan);
  AppendChecksum(floats);
  WriteData("fF.dat", floats);
  // Integer: seeds 1 and -3 divide by zero at iteration 12; the table holds the 12 pairs
  // before it, the rest zero.
  std::vector<std::uint8_t> ints = GenerateFile(TIntHeader{12, 1, 1, -3}).Bytes;
  const std::vector<std::uint8_t> header = EncodeHeader(TIntHeader{20, 1, 1, -3});
  std::copy(header.begin(), header.end(), ints.begin());
  ints.resize(TIntHeader::Size + 21 * TIntHeader::PairSize);
  AppendChecksum(ints);
  WriteData("fI.dat", ints);
  TForm1& f = Create();
  f.lb9Click(f.lb9);  // AutoShutdown armed: a fault asks for the shutdown as a mismatch does
  WaitUntil([&] { return f.FloatWorkers[0]->Ended() && f.IntWorkers[0]->Ended(); });
  EXPECT_FALSE(f.FloatWorkers[0]->Finished);
  EXPECT_FALSE(f.IntWorkers[0]->Finished);
  EXPECT_EQ(f.FloatWorkers[0]->Errors, 1);
  EXPECT_EQ(f.IntWorkers[0]->Errors, 1);
  const int beeps = outside.Count("Beep");
  FormDriver drive(f);
  drive.Tick(*f.Timer1);
  const std::vector<std::string> expected{"Dravenkel started!",
                                          "Floating Point Error, Processor #0",
                                          "Integer Operaions Error, Processor #0"};
  EXPECT_EQ(LogMessages(), expected);
  EXPECT_EQ(f.Label8->Caption(), "1");
  EXPECT_EQ(f.Label10->Caption(), "1");
  EXPECT_EQ(outside.Count("Beep"), beeps + 1);
  EXPECT_EQ(outside.Count("Shutdown"), 2);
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
