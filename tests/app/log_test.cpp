// The event log: the exact bytes of a line, and a file that is appended to, created only
// when missing, never emptied, and never left with a cut-off line.
#include <sys/resource.h>

#include <csignal>

#include "FormFixture.h"
#include "app/LogLine.h"
#include "vcl/SysUtils.h"

namespace {

using apptest::FormTest;
using namespace vcl;

TEST(LogLine, MessageColonBlankTabBlankStampBlankCrLf) {
  struct Case {
    const char* message;
    const char* stamp;
    const char* line;
  } cases[] = {
      {"Dravenkel started!", "12/15/26 12:34:56", "Dravenkel started!: \t 12/15/26 12:34:56 \r\n"},
      {"Floating Point Error, Processor #0", "01/01/27",
       "Floating Point Error, Processor #0: \t 01/01/27 \r\n"},
      {"", "", ": \t  \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLogLine(c.message, c.stamp), c.line) << c.message;
}

TEST_F(FormTest, TheFirstLineCreatesTheLogBesideTheExecutableAndLaterLinesAppend) {
  TForm1& f = Create();  // logs the start (and the missing data files)
  f.WriteLog("one");
  const std::string log = Log();
  EXPECT_TRUE(log.starts_with("Dravenkel started!: \t 12/15/26 12:34:56 \r\n")) << log;
  EXPECT_TRUE(log.ends_with("\r\none: \t 12/15/26 12:34:56 \r\n")) << log;
}

TEST_F(FormTest, ALineWrittenAtMidnightCarriesOnlyTheDate) {
  TForm1& f = Create();
  std::filesystem::remove(LogPath());
  outside.now = {2027, 1, 1, 0, 0, 0, 400};
  f.WriteLog("midnight");
  outside.now = {2027, 1, 1, 0, 0, 1, 0};
  f.WriteLog("a second later");
  EXPECT_EQ(Log(), "midnight: \t 01/01/27 \r\na second later: \t 01/01/27 00:00:01 \r\n");
}

TEST_F(FormTest, AnExistingLogKeepsItsContentAndGrows) {
  testsupport::WriteFile(LogPath(), "earlier run\r\n");
  Create();
  EXPECT_TRUE(Log().starts_with("earlier run\r\nDravenkel started!: \t ")) << Log();
}

// Another program holding the log without sharing: the line is lost, silently, and the log
// keeps its content (it is never re-created over the top).
TEST_F(FormTest, ALogHeldByAnotherOpenerLosesTheLineButNotItsContent) {
  TForm1& f = Create();
  const std::string before = Log();
  const int held = FileOpen(LogPath(), fmOpenWrite | fmShareExclusive);
  ASSERT_GE(held, 0);
  f.WriteLog("lost");
  FileClose(held);
  EXPECT_EQ(Log(), before);
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
  f.WriteLog("kept");
  EXPECT_EQ(LogMessages().back(), "kept");
}

// An executable folder that cannot be written (an installed program, here one that does not
// exist) sends the log to the user's state folder, made when missing; where that cannot be
// written either, the lines are lost, and standard error says so once.
TEST_F(FormTest, AnExecutableFolderThatCannotBeWrittenLogsToTheStateFolder) {
  outside.exeName = dir / "missing/Dravenkel";
  TForm1& f = Create();
  f.WriteLog("state");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  const std::string log =
      testsupport::ReadFile(dir / "home/.local/state/dravenkel/Dravenkel.log").value_or("");
  EXPECT_TRUE(log.starts_with("Dravenkel started!: \t ")) << log;
  EXPECT_TRUE(log.ends_with("\r\nstate: \t 12/15/26 12:34:56 \r\n")) << log;
  EXPECT_EQ(std::filesystem::status(dir / "home/.local/state/dravenkel").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  testsupport::WriteFile(dir / "file", "");
  outside.stateHome = dir / "file/state";
  ::testing::internal::CaptureStderr();
  f.WriteLog("nowhere");
  f.WriteLog("nowhere again");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "file/state"));
  EXPECT_EQ(said, "Dravenkel: cannot write the log " +
                      std::string(dir / "file/state/dravenkel/Dravenkel.log") +
                      ": Not a directory\n");
}

// Beside a writable executable folder the log stays there, even when the state folder holds
// a log of an earlier installed run.
TEST_F(FormTest, AWritableExecutableFolderKeepsTheLogBesideTheProgram) {
  std::filesystem::create_directories(dir / "home/.local/state/dravenkel");
  testsupport::WriteFile(dir / "home/.local/state/dravenkel/Dravenkel.log", "installed\r\n");
  TForm1& f = Create();
  f.WriteLog("beside");
  EXPECT_EQ(LogMessages().back(), "beside");
  EXPECT_EQ(testsupport::ReadFile(dir / "home/.local/state/dravenkel/Dravenkel.log"),
            "installed\r\n");
}

// A full disk (here a file-size limit a little above the log's size): the line that does not
// fit is cut back off, later lines that fit again are whole, and the loss is said once.
TEST_F(FormTest, OnAFullDiskALineIsWholeOrNotThereAtAll) {
  TForm1& f = Create();
  f.WriteLog("before");
  const std::string before = Log();
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = before.size() + 10;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  f.WriteLog("a line too long for what is left");
  f.WriteLog("Floating Point Error, Processor #0");
  setrlimit(RLIMIT_FSIZE, &saved);
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(Log(), before);
  EXPECT_EQ(said, "Dravenkel: cannot write the log " + LogPath() + ": File too large\n");
  f.WriteLog("after");
  EXPECT_EQ(LogMessages().back(), "after");
  EXPECT_TRUE(Log().starts_with(before));
  EXPECT_TRUE(Log().ends_with(" \r\n"));
}

}  // namespace
