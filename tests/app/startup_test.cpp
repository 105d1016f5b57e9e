// Start-up: the order of FormCreate's steps, what each leaves behind, and how a failure
// part-way is reported.
#include <cstring>

#include "FormFixture.h"
#include "ui/Pictures.h"
#include "vcl/Registry.h"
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

// Start-up restores both settings, then loads the reference data, then starts the workers.
// What each step finds done is seen as the log writes a line (the start line before the
// settings; fI.dat, missing, while loading the data) and as each worker thread is created.
TEST_F(FormTest, StartUpRestoresTheSettingsThenLoadsTheDataThenStartsTheWorkers) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Zemblux\\DravenKel", true));
    reg.WriteInteger("AutoShutdown", 1);
  }
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
    reg.WriteString("DravenKel", outside.exeName);
  }
  WriteData("fF.dat", apptest::Generated(apptest::SmallFloat));
  std::vector<std::string> seen;
  auto done = [&](const std::string& at) {
    const TForm1* f = Form1;
    std::string what = at + ":";
    if (f && f->lb10 && f->lb10->Tag() == 1) what += " AutoShutdown";
    if (f && f->lbut2 && f->lbut2->Tag() == 1) what += " Autorun";
    if (f && f->FloatIterations != 0) what += " fF.dat";
    if (f && f->FloatWorkers[0]) what += " fCheck";
    seen.push_back(what);
  };
  outside.onNow = [&] { done("log"); };
  outside.onThreadCall = [&](TThreadCall call) {
    if (call == TThreadCall::Create) done("thread");
  };
  TForm1& f = Create();
  outside.onNow = nullptr;
  outside.onThreadCall = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "log:",
                      "log: AutoShutdown Autorun fF.dat",
                      "thread: AutoShutdown Autorun fF.dat",
                      "thread: AutoShutdown Autorun fF.dat fCheck",
                  }));
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{"Dravenkel started!", "Reference data not found: fI.dat"}));
  // The worker runs with what was loaded.
  EXPECT_EQ(f.FloatWorkers[0]->Iterations, apptest::SmallFloat.Iterations);
  EXPECT_EQ(f.FloatWorkers[0]->Reference, f.FloatReference);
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
                                      "Reference data not valid: fI.dat: stride 0"}));
}

class DamagedDataTest : public FormTest {
 protected:
  static void StoreAutoShutdownArmed() {
    vcl::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Zemblux\\DravenKel", true));
    reg.WriteInteger("AutoShutdown", 1);
  }
  // A few ticks of the running workers add no log line to the `lines` there are, ask for no
  // shutdown and show a total of 0.
  void ExpectTicksFindNoError(TForm1& f, std::size_t lines) {
    FormDriver drive(f);
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      drive.Tick(*f.Timer1);
    }
    EXPECT_EQ(LogMessages().size(), lines);
    EXPECT_EQ(outside.Count("Shutdown"), 0);
    EXPECT_EQ(f.Label8->Caption(), "0");
  }
};

// Damaged data files never make a healthy processor look faulty, nor a faulty one healthy:
// each is refused with its reason, no worker of its kind compares anything, and with
// AutoShutdown armed no shutdown is asked for.
TEST_F(DamagedDataTest, DamagedDataFilesAreRefusedAndNeverCountAnError) {
  const TFloatHeader big{100000, 100, -1.7, 2.3};
  std::vector<std::uint8_t> truncated = apptest::Generated(big);
  truncated.resize(1000);
  std::vector<std::uint8_t> header = apptest::Generated(apptest::SmallInt);
  header.resize(12);
  WriteData("fF.dat", truncated);
  WriteData("fI.dat", header);
  StoreAutoShutdownArmed();
  TForm1& f = Create();
  ASSERT_EQ(f.lb10->Tag(), 1);
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{
                "Dravenkel started!",
                "Reference data not valid: fF.dat: its header announces 1001 pairs (16040 bytes), "
                "the file holds 1000 bytes",
                "Reference data not valid: fI.dat: the file holds 12 bytes, less than its 16-byte "
                "header"}));
  ExpectTicksFindNoError(f, 3);
  EXPECT_EQ(f.FloatReference, nullptr);
  EXPECT_EQ(f.IntReference, nullptr);
}

// One bit flipped inside a checksummed table (beyond the first pair the header is checked
// against) refuses the file rather than counting errors on a healthy processor; a file
// without a checksum still loads, and the log says once that its table is not verified.
TEST_F(DamagedDataTest, AChecksumRefusesADamagedTableAndItsAbsenceIsLoggedOnce) {
  WriteData("fF.dat", GenerateFile(apptest::SmallFloat).Bytes);
  std::vector<std::uint8_t> ints = apptest::Generated(TIntHeader{20000, 7, 1009, -2003});
  ints.at(1000) ^= 0x10;
  WriteData("fI.dat", ints);
  StoreAutoShutdownArmed();
  TForm1& f = Create();
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{
                "Dravenkel started!", UnverifiedLine("fF.dat"),
                "Reference data not valid: fI.dat: its checksum does not match its contents (the "
                "file is damaged)"}));
  EXPECT_FALSE(f.FloatVerified);
  EXPECT_EQ(f.FloatIterations, apptest::SmallFloat.Iterations);
  EXPECT_EQ(f.IntReference, nullptr);
  EXPECT_EQ(f.IntIterations, 0u);
  ExpectTicksFindNoError(f, 3);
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
  // A file that holds every pair its header announces (sparse), with the right first pair,
  // but more than a worker's cursor can index.
  std::vector<std::uint8_t> huge = EncodeHeader(TFloatHeader{0xFFFFFFFF, 1, 1.0, 1.0});
  const double first[2] = {-1.0, 0.2};
  huge.resize(huge.size() + sizeof first);
  std::memcpy(huge.data() + TFloatHeader::Size, first, sizeof first);
  WriteData("fF.dat", huge);
  std::filesystem::resize_file(dir / "work/fF.dat", 24 + (std::uint64_t(1) << 32) * 16);
  WriteData("fI.dat", apptest::Generated(apptest::SmallInt));
  TForm1& f = Create();
  EXPECT_EQ(outside.Texts("ShowMessage"), std::vector<std::string>{"Allocate Memory Error!"});
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{"Dravenkel started!", "Allocate Memory Error!: fF.dat"}));
  // The integer half still loads, and the workers still start; the floating-point ones
  // have no table to compare with.
  EXPECT_EQ(f.IntIterations, apptest::SmallInt.Iterations);
  EXPECT_EQ(f.FloatReference, nullptr);
  EXPECT_EQ(f.FloatIterations, 0u);
  EXPECT_NE(f.FloatWorkers[0], nullptr);
}

// The application's activation renders the lens: the screen beneath the window is read
// again and the window shows the new frame at once. Over a black desktop the pink-violet
// glass shows red over green; over a green one, green over red. The window's deactivation
// renders nothing.
TEST_F(FormTest, ApplicationActivationRedrawsTheLensThroughFormActivate) {
  TForm1& f = Create();
  FormDriver drive(f);
  f.Show();
  auto greener = [&] {
    int n = 0;
    const TBitmap& shown = drive.Frame();
    for (int y = 0; y < shown.Height(); ++y)
      for (int x = 0; x < shown.Width(); ++x)
        n += shown.ScanLine(y)[3 * x + 1] > shown.ScanLine(y)[3 * x + 2];
    return n;
  };
  const int pixels = f.Width() * f.Height();
  ASSERT_LT(greener(), pixels / 10);
  const int captures = outside.Count("Capture");
  const int presented = drive.FramesPresentedAtOnce();
  outside.captureGreen = 255;
  drive.ActivateApplication();
  EXPECT_EQ(outside.Count("Capture"), captures + 1);
  EXPECT_EQ(outside.Texts("Capture").back(),
            std::to_string(f.Left()) + "," + std::to_string(f.Top()) + ",269,202");
  EXPECT_EQ(drive.FramesPresentedAtOnce(), presented + 1);
  EXPECT_GT(greener(), pixels / 2);
  drive.Activate();  // the window gets the focus, then loses it
  const int active = outside.Count("Capture");
  drive.Deactivate();
  EXPECT_EQ(outside.Count("Capture"), active);
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
}

}  // namespace
