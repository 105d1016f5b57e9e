// LoadReferenceData: where it looks, and what each kind of file leaves in the run state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Support.h"
#include "engine/RunState.h"
#include "vcl/testing/TestOutside.h"

namespace {

// Records every hook call as "kind:file".
struct Recorder {
  std::vector<std::string> calls;
  TLoadHooks Hooks(bool withRefused = true) {
    TLoadHooks h;
    h.AllocationFailed = [this] { calls.push_back("alloc"); };
    h.NotFound = [this](const std::string& f) { calls.push_back("notfound:" + f); };
    if (withRefused) h.Refused = [this](const std::string& f) { calls.push_back("refused:" + f); };
    return h;
  }
};

std::vector<std::uint8_t> FloatFile(const TFloatHeader& h) {
  return GenerateFile(h).Bytes;
}
std::vector<std::uint8_t> IntFile(const TIntHeader& h) {
  return GenerateFile(h).Bytes;
}

class Loader : public ::testing::Test {
 protected:
  TempDir cwd, exeDir, dataDir;
  std::vector<std::string> dirs{"", exeDir.dir(), dataDir.dir()};
  TRunState state;
  Recorder hooks;
  std::string previousCwd = std::filesystem::current_path();

  void SetUp() override { std::filesystem::current_path(cwd.path()); }
  void TearDown() override {
    std::filesystem::current_path(previousCwd);
    state.FreeReferenceData();
  }
  void Load() { state.LoadReferenceData(hooks.Hooks(), dirs); }
};

TEST_F(Loader, LooksInTheCurrentDirectoryThenBesideTheProgramThenTheDataDirectory) {
  WriteBytes(dataDir.path() / "fF.dat", FloatFile({10, 3, 3.0, 1}));
  WriteBytes(dataDir.path() / "fI.dat", IntFile({10, 3, 3, 2}));
  WriteBytes(exeDir.path() / "fF.dat", FloatFile({10, 3, 2.0, 1}));
  WriteBytes(cwd.path() / "fF.dat", FloatFile({10, 3, 1.0, 1}));
  Load();
  EXPECT_EQ(state.FloatSeedA, 1.0);
  EXPECT_EQ(state.IntSeedA, 3);
  EXPECT_TRUE(hooks.calls.empty());

  TRunState again;
  std::filesystem::remove(cwd.path() / "fF.dat");
  again.LoadReferenceData(hooks.Hooks(), dirs);
  EXPECT_EQ(again.FloatSeedA, 2.0);
  again.FreeReferenceData();
}

TEST_F(Loader, AFileHeldWithoutSharingIsPassedOver) {
  WriteBytes(cwd.path() / "fF.dat", FloatFile({10, 3, 1.0, 1}));
  WriteBytes(exeDir.path() / "fF.dat", FloatFile({10, 3, 2.0, 1}));
  int held = open((cwd.path() / "fF.dat").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  Load();
  close(held);
  EXPECT_EQ(state.FloatSeedA, 2.0);
}

TEST(ReferenceDirectories, AreTheCurrentTheProgramsAndTheInstalledDirectoryBesideIt) {
  vcl::TestOutside outside;
  outside.exeName = "/opt/dk/bin/dravenkel";
  EXPECT_EQ(ReferenceDirectories(),
            (std::vector<std::string>{"", "/opt/dk/bin/", "/opt/dk/bin/../share/dravenkel/"}));
  outside.exeName = "";
  EXPECT_EQ(ReferenceDirectories(), (std::vector<std::string>{""}));
}

TEST_F(Loader, MissingFilesLeaveTheRunStateZeroAndAreReported) {
  Load();
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"notfound:fF.dat", "notfound:fI.dat"}));
  EXPECT_EQ(state.FloatIterations, 0u);
  EXPECT_EQ(state.FloatStride, 0u);
  EXPECT_EQ(state.FloatReference, nullptr);
  EXPECT_EQ(state.IntIterations, 0u);
  EXPECT_EQ(state.IntReference, nullptr);
}

TEST_F(Loader, AFileIsReadAsFarAsItsTableAndTheRestIsIgnored) {
  auto bytes = FloatFile({10, 3, -1.7, 2.3});
  auto withTail = bytes;
  withTail.insert(withTail.end(), 40, 0xFF);
  WriteBytes(cwd.path() / "fF.dat", withTail);
  WriteBytes(cwd.path() / "fI.dat", IntFile({9, 3, 1009, -2003}));
  Load();
  EXPECT_EQ(state.FloatIterations, 10u);
  EXPECT_EQ(state.FloatStride, 3u);
  EXPECT_EQ(state.FloatSeedB, 2.3);
  ASSERT_NE(state.FloatReference, nullptr);
  EXPECT_EQ(std::memcmp(state.FloatReference, bytes.data() + 24, 64), 0);
  EXPECT_EQ(state.IntIterations, 9u);
  EXPECT_EQ(state.IntSeedB, -2003);
  ASSERT_NE(state.IntReference, nullptr);
  EXPECT_EQ(state.IntReference[0], -1009);
}

TEST_F(Loader, ShortFilesFillWhatTheyHoldAndLeaveTheRestZero) {
  auto bytes = IntFile({10, 3, 1009, -2003});
  bytes.resize(16 + 8 + 6);  // header, pair 0, pair 1: its p and half its q
  WriteBytes(cwd.path() / "fI.dat", bytes);
  std::vector<std::uint8_t> headerOnly = {20, 0, 0, 0, 5, 0};  // iterations 20, stride 5
  WriteBytes(cwd.path() / "fF.dat", headerOnly);
  Load();
  EXPECT_EQ(state.FloatIterations, 20u);
  EXPECT_EQ(state.FloatStride, 5u);
  EXPECT_EQ(state.FloatSeedA, 0.0);
  ASSERT_NE(state.FloatReference, nullptr);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(state.FloatReference[k], 0.0) << k;
  auto full = IntTable({10, 3, 1009, -2003});
  EXPECT_EQ(state.IntReference[2], full[2]);
  std::int32_t partial = 0;
  std::memcpy(&partial, &full[3], 2);
  EXPECT_EQ(state.IntReference[3], partial);
  for (int k = 4; k < 8; ++k) EXPECT_EQ(state.IntReference[k], 0) << k;
}

TEST_F(Loader, AZeroStrideIsRefusedLikeAMissingFile) {
  WriteBytes(cwd.path() / "fF.dat", {10, 0, 0, 0, 0, 0, 0, 0});
  WriteBytes(cwd.path() / "fI.dat", {});
  Load();
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"refused:fF.dat", "refused:fI.dat"}));
  EXPECT_EQ(state.FloatIterations, 0u);
  EXPECT_EQ(state.FloatReference, nullptr);
  EXPECT_EQ(state.IntReference, nullptr);
  // Without a Refused hook the program still hears of it, as a missing file.
  hooks.calls.clear();
  state.LoadReferenceData(hooks.Hooks(false), dirs);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"notfound:fF.dat", "notfound:fI.dat"}));
}

TEST_F(Loader, ATableThatCannotBeHeldFailsCleanlyAndTheIntegerHalfStillLoads) {
  // 2^32 - 1 iterations at stride 1: 2^32 pairs, more than a worker's cursor can index.
  WriteBytes(cwd.path() / "fF.dat", EncodeHeader(TFloatHeader{0xFFFFFFFF, 1, 1.0, 1.0}));
  WriteBytes(cwd.path() / "fI.dat", IntFile({10, 3, 1009, -2003}));
  state.FloatIterations = 7;  // a previous table is released first
  state.FloatReference = static_cast<double*>(std::calloc(16, 1));
  Load();
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"alloc"});
  EXPECT_EQ(state.FloatIterations, 0u);
  EXPECT_EQ(state.FloatReference, nullptr);
  EXPECT_EQ(state.FloatStride, 1u);
  EXPECT_EQ(state.IntIterations, 10u);
  EXPECT_NE(state.IntReference, nullptr);
}

TEST_F(Loader, NaNsInATableAreLoadedAsTheyAre) {
  auto bytes = FloatFile({10, 3, -1.7, 2.3});
  const double nan = std::nan("");
  std::memcpy(bytes.data() + 24 + 16, &nan, 8);
  WriteBytes(cwd.path() / "fF.dat", bytes);
  Load();
  ASSERT_NE(state.FloatReference, nullptr);
  EXPECT_TRUE(std::isnan(state.FloatReference[2]));
}

}  // namespace
