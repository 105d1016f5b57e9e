// The file helpers as the event log and the data loaders use them, and the locale time text.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "tests/support/TempDir.h"
#include "vcl/SysUtils.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Drives the file helpers on real files in a new temporary folder for each test and compares both
// the return values and what is left on disk. A handle is a plain int and a negative one means
// failure, so the result of an open or create is checked and then passed on to seek, read, write
// and close. The sharing tests hold one handle open while others try the same path. The last test
// formats fixed times under a changing LC_ALL, which a scope object sets and puts back, and leaves
// out locales that the machine lacks.
TEST(ExtractFilePath, KeepsEverythingUpToTheLastSlash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"/opt/dravenkel/bin/Dravenkel", "/opt/dravenkel/bin/"},
               {"/Dravenkel", "/"},
               {"/a b/c/", "/a b/c/"},
               {"Dravenkel", ""},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(vcl::ExtractFilePath(c.in), c.out) << c.in;
}

TEST(FileHelpers, LogStyleAppendCreatesOnceAndThenAppends) {
  TempDir dir;
  const std::string log = dir / "Dravenkel.log";
  // The mode of a new file depends on the umask, so it is fixed here; otherwise the 0644 check
  // below would vary with the caller's setting.
  mode_t old = umask(022);
  for (const char* line : {"first\r\n", "second\r\n"}) {
    int h = vcl::FileOpen(log, vcl::fmOpenWrite | vcl::fmShareExclusive);
    // In the first pass the file is missing, the open fails and this creates it. In the second
    // pass the open succeeds. Because this call refuses an existing file, it cannot wipe a log
    // that is merely held by someone else.
    if (h < 0) h = vcl::FileCreateNew(log);
    ASSERT_GE(h, 0);
    // Seeking to the end returns the new offset, which is the size so far: 0 in the first pass and
    // 7 in the second, after "first\r\n". The write then lands behind the earlier line.
    EXPECT_EQ(vcl::FileSeek(h, 0, vcl::fsFromEnd), std::int64_t(ReadFile(log)->size()));
    EXPECT_EQ(vcl::FileWrite(h, line, int(std::char_traits<char>::length(line))),
              int(std::char_traits<char>::length(line)));
    vcl::FileClose(h);
  }
  umask(old);
  EXPECT_EQ(ReadFile(log), "first\r\nsecond\r\n");
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  // Requested 0666 less the umask 022 leaves 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(FileHelpers, CreateNewNeverEmptiesAnExistingFile) {
  TempDir dir;
  const std::string path = dir / "kept";
  WriteFile(path, "old content");
  EXPECT_EQ(vcl::FileCreateNew(path), -1);
  EXPECT_EQ(ReadFile(path), "old content");
}

TEST(FileHelpers, CreateEmptiesAnExistingFile) {
  TempDir dir;
  const std::string path = dir / "emptied";
  WriteFile(path, "old content");
  int h = vcl::FileCreate(path);
  ASSERT_GE(h, 0);
  EXPECT_EQ(vcl::FileWrite(h, "new", 3), 3);
  // The write left the position at 3, so a read without this rewind would start at the end and
  // return nothing.
  EXPECT_EQ(vcl::FileSeek(h, 0, vcl::fsFromBeginning), 0);
  char buf[8] = {};
  // Asks for 8 bytes and gets 3: a short count at the end of the file is no error.
  EXPECT_EQ(vcl::FileRead(h, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "new");
  vcl::FileClose(h);
  EXPECT_EQ(ReadFile(path), "new");
}

// A file held without sharing by another opener: every opener that asks for exclusive use
// fails, and neither FileCreate nor FileCreateNew touches the content.
TEST(FileHelpers, ExclusiveHolderKeepsOthersOutAndItsContent) {
  TempDir dir;
  const std::string path = dir / "held";
  WriteFile(path, "held content");
  // Holder and contenders live in one process, so the exclusion has to work between separate opens
  // and not just between processes.
  int holder = vcl::FileOpen(path, vcl::fmOpenReadWrite | vcl::fmShareExclusive);
  ASSERT_GE(holder, 0);

  struct Case {
    unsigned mode;
    bool opens;
  } cases[] = {
      {vcl::fmOpenWrite | vcl::fmShareExclusive, false},
      {vcl::fmOpenWrite, false},  // no sharing mode at all means exclusive, as on the platform
      {vcl::fmOpenRead | vcl::fmShareDenyWrite, false},
      {vcl::fmOpenRead | vcl::fmShareDenyNone, true},  // asks for no lock, so none is in its way
  };
  for (const Case& c : cases) {
    int h = vcl::FileOpen(path, c.mode);
    EXPECT_EQ(h >= 0, c.opens) << "mode " << std::hex << c.mode;
    // Refused opens hand -1 to the close, which accepts it; the one that succeeds must be closed
    // before the next step.
    vcl::FileClose(h);
  }
  // A plain create empties the file, so it has to get the lock before it truncates; the content
  // check below would show the wrong order.
  EXPECT_EQ(vcl::FileCreate(path), -1);
  EXPECT_EQ(vcl::FileCreateNew(path), -1);
  EXPECT_EQ(ReadFile(path), "held content");

  vcl::FileClose(holder);
  int again = vcl::FileOpen(path, vcl::fmOpenWrite | vcl::fmShareExclusive);
  EXPECT_GE(again, 0) << "closing releases the file";
  vcl::FileClose(again);
}

TEST(FileHelpers, SharedReadersCoexist) {
  TempDir dir;
  const std::string path = dir / "data";
  WriteFile(path, "x");
  int a = vcl::FileOpen(path, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  int b = vcl::FileOpen(path, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  // A writer asking for exclusive use conflicts with both readers. The expected -1 leaves no
  // handle to close.
  EXPECT_EQ(vcl::FileOpen(path, vcl::fmOpenWrite | vcl::fmShareExclusive), -1);
  vcl::FileClose(a);
  vcl::FileClose(b);
}

TEST(FileHelpers, FailuresAreReportedAsMinusOne) {
  TempDir dir;
  const std::string missing = dir / "missing";
  EXPECT_EQ(vcl::FileOpen(missing, vcl::fmOpenRead), -1);
  EXPECT_FALSE(vcl::FileExists(missing));
  // Linux lets a directory be opened for reading, so the helper has to reject it itself.
  EXPECT_EQ(vcl::FileOpen(dir.path(), vcl::fmOpenRead), -1) << "a directory is not a file";
  EXPECT_FALSE(vcl::FileExists(dir.path()));
  EXPECT_EQ(vcl::FileCreate(dir / "no/such/dir/file"), -1);
  EXPECT_EQ(vcl::FileCreateNew(dir / "no/such/dir/file"), -1);
  EXPECT_EQ(vcl::FileOpen(missing, 0x3), -1) << "no such access mode";

  const std::string path = dir / "f";
  WriteFile(path, "abc");
  EXPECT_TRUE(vcl::FileExists(path));
  int h = vcl::FileOpen(path, vcl::fmOpenRead | vcl::fmShareDenyNone);
  ASSERT_GE(h, 0);
  EXPECT_EQ(vcl::FileWrite(h, "x", 1), -1) << "opened for reading only";
  EXPECT_EQ(vcl::FileSeek(h, 0, 7), -1) << "no such origin";
  EXPECT_EQ(vcl::FileSeek(h, -1, vcl::fsFromBeginning), -1);
  char c;
  // A negative count turned into an unsigned size would be huge, so it must be refused before it
  // reaches the read.
  EXPECT_EQ(vcl::FileRead(h, &c, -1), -1);
  vcl::FileClose(h);
  // A failed open returns -1, so callers that go on with that handle get -1 again from each of
  // these calls.
  EXPECT_EQ(vcl::FileRead(-1, &c, 1), -1);
  EXPECT_EQ(vcl::FileWrite(-1, &c, 1), -1);
  EXPECT_EQ(vcl::FileSeek(-1, 0, vcl::fsFromEnd), -1);
  vcl::FileClose(-1);  // harmless
}

TEST(FileHelpers, FullDiskWriteFailsQuietly) {
  // The device opens normally and refuses every write for lack of space, so the failure shows up
  // in the write and not in the open.
  int h = vcl::FileOpen("/dev/full", vcl::fmOpenWrite | vcl::fmShareDenyNone);
  if (h < 0) GTEST_SKIP() << "/dev/full is not available";
  EXPECT_EQ(vcl::FileWrite(h, "line\r\n", 6), -1);
  vcl::FileClose(h);
}

// Sets LC_ALL for one scope.
class LocaleEnv {
 public:
  // The old text is copied before setenv runs, because the pointer from getenv may be invalid once
  // the variable changes.
  explicit LocaleEnv(const char* name) {
    const char* old = std::getenv("LC_ALL");
    if (old) m_old = old;
    setenv("LC_ALL", name, 1);
  }
  ~LocaleEnv() {
    if (m_old)
      setenv("LC_ALL", m_old->c_str(), 1);
    else
      unsetenv("LC_ALL");
  }

 private:
  // Empty when LC_ALL was not set at all, in which case the destructor removes the variable
  // instead of setting it to an empty text.
  std::optional<std::string> m_old;
};

// Tries to build a locale object for the time category only; the process's own locale stays as it
// was.
bool LocaleInstalled(const char* name) {
  locale_t l = newlocale(LC_TIME_MASK, name, locale_t(0));
  if (l) freelocale(l);
  return l != locale_t(0);
}

TEST(DateTimeToStr, ShortDateBlankLongTimeAndTheMidnightRule) {
  // The time is left out only when hour, minute and second are all zero. Milliseconds do not
  // count: 0:00:00.999 gives "12/15/26", while 0:00:01.000 gives "12/15/26 00:00:01".
  struct Case {
    const char* locale;
    vcl::TLocalTime time;
    const char* text;
  } cases[] = {
      {"C.UTF-8", {2026, 12, 15, 12, 34, 56, 789}, "12/15/26 12:34:56"},
      {"C.UTF-8", {2026, 1, 2, 3, 4, 5, 0}, "01/02/26 03:04:05"},
      {"C.UTF-8", {2026, 12, 15, 0, 0, 0, 999}, "12/15/26"},  // first second after midnight
      {"C.UTF-8", {2026, 12, 15, 0, 0, 1, 0}, "12/15/26 00:00:01"},
      {"C.UTF-8", {2026, 12, 15, 0, 1, 0, 0}, "12/15/26 00:01:00"},
      {"C.UTF-8", {2026, 12, 15, 1, 0, 0, 0}, "12/15/26 01:00:00"},
      {"C.UTF-8", {2026, 12, 31, 23, 59, 60, 0}, "12/31/26 23:59:60"},  // leap second
      {"POSIX", {1999, 7, 4, 23, 5, 9, 0}, "07/04/99 23:05:09"},
      {"xx_NOWHERE.UTF-8", {2026, 12, 15, 12, 34, 56, 0}, "12/15/26 12:34:56"},  // not installed
      {"de_DE.UTF-8", {2026, 12, 15, 12, 34, 56, 0}, "15.12.2026 12:34:56"},
      {"de_DE.UTF-8", {2026, 12, 15, 0, 0, 0, 0}, "15.12.2026"},
      {"en_US.UTF-8", {2026, 12, 15, 12, 34, 56, 0}, "12/15/2026 12:34:56 PM"},
  };
  for (const Case& c : cases) {
    // This row must run although the locale cannot be built, since it checks the fallback to the C
    // formats.
    bool expectCFormats = std::string(c.locale) == "xx_NOWHERE.UTF-8";
    if (!expectCFormats && !LocaleInstalled(c.locale)) continue;  // this machine lacks it
    // Lives for one row. The rows switch locale within one process, so formats remembered from an
    // earlier row would fail a later one.
    LocaleEnv env(c.locale);
    EXPECT_EQ(vcl::DateTimeToStr(c.time), c.text) << c.locale;
  }
}

}  // namespace
