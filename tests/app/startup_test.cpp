// Start-up: the order of FormCreate's steps, what each leaves behind, and how a failure
// part-way is reported.
#include <cstring>

#include "FormFixture.h"
#include "ui/Pictures.h"
#include "vcl/Windows.h"

namespace {

using apptest::FormTest;
using namespace vcl;

TEST_F(FormTest, StartUpFitsTheWindowCountsProcessorsAndStartsOneWorkerOfEachKindPerProcessor) {
  outside.processors = 1;
  TForm1& f = Create();

  EXPECT_EQ(f.Width(), 269);
  EXPECT_EQ(f.Height(), 202);
  EXPECT_EQ(f.pb->BoundsRect(), Bounds(0, 0, 269, 202));
  EXPECT_TRUE(f.pb->ControlStyle() & csOpaque);
  ASSERT_NE(f.FrameBitmap, nullptr);
  ASSERT_NE(f.ScreenBitmap, nullptr);
  EXPECT_EQ(f.ScreenBitmap->Width(), 1024);
  EXPECT_EQ(f.ScreenBitmap->Height(), 768);
  // The first frame is the bare skin.
  TBitmap skin;
  skin.LoadFromMemory(ui::SkinBmp().data(), ui::SkinBmp().size());
  ASSERT_EQ(f.FrameBitmap->Width(), skin.Width());
  ASSERT_EQ(f.FrameBitmap->Height(), skin.Height());
  for (int y = 0; y < skin.Height(); ++y)
    ASSERT_EQ(std::memcmp(f.FrameBitmap->ScanLine(y), skin.ScanLine(y), 3 * skin.Width()), 0)
        << "row " << y;

  EXPECT_EQ(f.ProcessorCount, 1u);
  EXPECT_EQ(f.Label1->Caption(), "Processors: 1");
  EXPECT_EQ(f.Label6->Caption(), "Processors: 1");
  EXPECT_NE(f.FloatWorkers[0], nullptr);
  EXPECT_NE(f.IntWorkers[0], nullptr);
  EXPECT_EQ(f.FloatWorkers[1], nullptr);
  EXPECT_EQ(f.IntWorkers[1], nullptr);
  // Neither switch stored: no replay, both faces at rest.
  EXPECT_EQ(f.lb10->Tag(), 0);
  EXPECT_EQ(f.lb10->Left(), 32);
  EXPECT_EQ(f.lbut2->Tag(), 0);
  EXPECT_EQ(f.lbut2->Top(), 128);
  EXPECT_TRUE(f.Timer1->Enabled());
  EXPECT_EQ(f.Timer1->Interval(), 200u);
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
}

TEST_F(FormTest, MissingReferenceDataIsLoggedWhileLoadingAfterTheStartLine) {
  TForm1& f = Create();
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{"Dravenkel started!", "Reference data not found: fF.dat",
                                      "Reference data not found: fI.dat"}));
  // Those workers run empty passes.
  EXPECT_EQ(f.FloatIterations, 0u);
  EXPECT_EQ(f.IntIterations, 0u);
}

TEST_F(FormTest, ReferenceDataInTheWorkingDirectoryIsLoadedWithoutALogLine) {
  WriteData("fF.dat", apptest::Generated(apptest::SmallFloat));
  WriteData("fI.dat", apptest::Generated(apptest::SmallInt));
  TForm1& f = Create();
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"Dravenkel started!"});
  EXPECT_EQ(f.FloatIterations, apptest::SmallFloat.Iterations);
  EXPECT_EQ(f.IntStride, apptest::SmallInt.Stride);
}

TEST_F(FormTest, AFileWithStrideZeroIsReportedAsNotValid) {
  TIntHeader refused = apptest::SmallInt;
  refused.Stride = 0;
  WriteData("fI.dat", EncodeHeader(refused));
  Create();
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{"Dravenkel started!", "Reference data not found: fF.dat",
                                      "Reference data not valid: fI.dat"}));
}

// An exception ends the start-up at the step that raised it; it is reported with the error
// box captioned with the application's title, and the window lives on.
TEST_F(FormTest, AnExceptionInStartUpEndsItThereAndIsReported) {
  outside.screen = {40000, 40000};  // too large a bitmap: creating ScreenBitmap raises
  TForm1& f = Create();
  ASSERT_EQ(outside.Count("ErrorBox"), 1);
  EXPECT_EQ(outside.Texts("ErrorBox")[0].substr(0, 10), "Dravenkel|");
  EXPECT_EQ(Form1, &f);
  EXPECT_EQ(f.Label1->Caption(), "Processors: ?");
  EXPECT_EQ(f.Label6->Caption(), "Processors: ?");
  EXPECT_EQ(f.ProcessorCount, 0u);
  EXPECT_EQ(f.FloatWorkers[0], nullptr);
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"Dravenkel started!"});
  // A tick over the empty slots finds nothing to report.
  FormDriver(f).Tick(*f.Timer1);
  EXPECT_EQ(f.Label8->Caption(), "0");
  EXPECT_TRUE(f.Timer1->Enabled());
}

TEST_F(FormTest, ATableTooLargeToHoldIsReportedAndEndsTheApplicationAfterStartingUp) {
  WriteData("fF.dat", EncodeHeader(TFloatHeader{0xFFFFFFFF, 1, 1.0, 1.0}));
  WriteData("fI.dat", apptest::Generated(apptest::SmallInt));
  TForm1& f = Create();
  EXPECT_EQ(outside.Texts("ShowMessage"), std::vector<std::string>{"Allocate Memory Error!"});
  EXPECT_TRUE(Application->Terminated());
  // The integer half still loads, and the workers still start; the floating-point ones
  // have no table to compare with.
  EXPECT_EQ(f.IntIterations, apptest::SmallInt.Iterations);
  EXPECT_EQ(f.FloatReference, nullptr);
  EXPECT_EQ(f.FloatIterations, 0u);
  EXPECT_NE(f.FloatWorkers[0], nullptr);
}

TEST_F(FormTest, ApplicationActivationRedrawsTheLensThroughFormActivate) {
  TForm1& f = Create();
  EXPECT_TRUE(bool(Application->OnActivate));
  // Deactivation makes the window top-most again; neither raises anything.
  FormDriver drive(f);
  drive.ActivateApplication();
  drive.Deactivate();
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
}

}  // namespace
