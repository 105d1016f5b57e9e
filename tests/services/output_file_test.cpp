// The output files a scheduler and a metrics collector read while the program runs: whole
// replacements, whole appended records, and a clear reason when the folder cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "vcl/OutputFile.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Writes, replaces and appends files in a temporary folder, then checks content, permissions,
// leftovers and the error text. The folder listing is sorted because directory order is
// unspecified, which lets a test compare it with an exact list and so notice a forgotten temporary
// file. Each failing call must return false and fill in the caller's error string.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFileAtomically, CreatesThenReplacesLeavingNoTemporaryFile) {
  TempDir dir;
  const std::string file = dir / "dravenkel.prom";
  // A new file gets 0666 less this mask: 0640.
  const mode_t old = umask(027);
  std::string error;
  ASSERT_TRUE(vcl::WriteFileAtomically(file, "first\n", &error)) << error;
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the umask's, not the temporary file's 0600
  // A mode other than the one from creation shows that the replacement takes over the mode of the
  // file it replaces.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  ASSERT_TRUE(vcl::WriteFileAtomically(file, "second, longer\n", &error)) << error;
  EXPECT_EQ(ReadFile(file), "second, longer\n");
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // an existing file keeps its permissions
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"dravenkel.prom"});
}

TEST(WriteFileAtomically, MissingFolderFailsWithItsReasonAndFolderWritableAgrees) {
  TempDir dir;
  const std::string file = dir / "no-such-folder/report.json";
  std::string error;
  EXPECT_FALSE(vcl::WriteFileAtomically(file, "x", &error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // Emptied so that the next search cannot succeed on the text of the previous failure.
  error.clear();
  EXPECT_FALSE(vcl::FolderWritable(file, &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // The argument is the path of a file that need not exist; the check concerns the folder around
  // it.
  EXPECT_TRUE(vcl::FolderWritable(dir / "report.json", &error)) << error;
  EXPECT_TRUE(Names(dir.path()).empty());  // the probe is gone again
}

TEST(AppendToFile, AppendsWholeRecordsAndCreatesTheFileOnce) {
  TempDir dir;
  const std::string file = dir / "events.jsonl";
  std::string error;
  ASSERT_TRUE(vcl::AppendToFile(file, "{\"event\":\"start\"}\n", &error)) << error;
  ASSERT_TRUE(vcl::AppendToFile(file, "{\"event\":\"end\"}\n", &error)) << error;
  EXPECT_EQ(ReadFile(file), "{\"event\":\"start\"}\n{\"event\":\"end\"}\n");
  EXPECT_FALSE(vcl::AppendToFile(dir / "missing/events.jsonl", "x\n", &error));
  EXPECT_NE(error.find("missing/events.jsonl"), std::string::npos) << error;
}

TEST(AppendToFile, FullDiskFailsWithItsReason) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
  std::string error;
  // The open succeeds here, so the reason has to come from the failed write.
  EXPECT_FALSE(vcl::AppendToFile("/dev/full", "record\n", &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

}  // namespace
