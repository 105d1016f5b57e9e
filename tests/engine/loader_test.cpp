// LoadReferenceData: where it looks, and what each kind of file leaves in the run state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Support.h"
#include "engine/RunState.h"
#include "vcl/testing/TestOutside.h"

namespace {

// Records every hook call as "kind:file", and the reasons of the refusals; files loaded
// without a checksum apart.
struct Recorder {
  // calls keeps the order of the hook calls, and reasons gains one entry for each "refused:" entry
  // in it. Files without a checksum go to unverified, so a test can load plain files and still
  // expect calls to be empty.
  std::vector<std::string> calls, reasons, unverified;
  // The hooks capture this recorder by pointer, so it must outlive the load they are given to.
  // With withRefused false, Refused stays an empty std::function.
  TLoadHooks Hooks(bool withRefused = true) {
    TLoadHooks h;
    h.Unverified = [this](const std::string& f) { unverified.push_back(f); };
    h.AllocationFailed = [this](const std::string& f) { calls.push_back("alloc:" + f); };
    h.NotFound = [this](const std::string& f) { calls.push_back("notfound:" + f); };
    if (withRefused)
      h.Refused = [this](const std::string& f, const std::string& why) {
        calls.push_back("refused:" + f);
        reasons.push_back(why);
      };
    return h;
  }
};

// A 24-byte header and then pairs of doubles, 16 bytes each, with no checksum. The table has
// Iterations / Stride + 1 pairs: 10 iterations at stride 3 give 4 pairs, so 24 + 64 = 88 bytes.
std::vector<std::uint8_t> FloatFile(const TFloatHeader& h) {
  return GenerateFile(h).Bytes;
}
// The integer layout is a 16-byte header and pairs of 32-bit integers, 8 bytes each: 10 iterations
// at stride 3 give 16 + 4 * 8 = 48 bytes.
std::vector<std::uint8_t> IntFile(const TIntHeader& h) {
  return GenerateFile(h).Bytes;
}

class Loader : public ::testing::Test {
 protected:
  TempDir cwd, exeDir, dataDir;
  // Must stay below exeDir and dataDir, since members are initialised in declaration order and
  // this list reads both. The loader puts the file name straight after an entry, so each entry
  // needs its trailing separator.
  std::vector<std::string> dirs{"", exeDir.dir(), dataDir.dir()};
  TRunState state;
  Recorder hooks;
  // Taken while the fixture is constructed, before SetUp changes the directory. TearDown goes back
  // to it before the TempDir members are destroyed, so the process does not stay in a directory
  // that is being removed.
  std::string previousCwd = std::filesystem::current_path();

  void SetUp() override { std::filesystem::current_path(cwd.path()); }
  void TearDown() override {
    std::filesystem::current_path(previousCwd);
    state.FreeReferenceData();
  }
  // Builds new hooks on each call, but the recorder keeps gathering: a test that loads twice must
  // reset it between the loads to see the second one alone.
  void Load() { state.LoadReferenceData(hooks.Hooks(), dirs); }
};

TEST_F(Loader, LooksInTheCurrentDirectoryThenBesideTheProgramThenTheDataDirectory) {
  // Each copy of fF.dat has its own seed A (3, 2 and 1), so the seed left in the state tells which
  // copy was read. The integer file lies in the last directory alone, which shows that the search
  // runs separately for each file.
  WriteBytes(dataDir.path() / "fF.dat", FloatFile({10, 3, 3.0, 1}));
  WriteBytes(dataDir.path() / "fI.dat", IntFile({10, 3, 3, 2}));
  WriteBytes(exeDir.path() / "fF.dat", FloatFile({10, 3, 2.0, 1}));
  WriteBytes(cwd.path() / "fF.dat", FloatFile({10, 3, 1.0, 1}));
  Load();
  EXPECT_EQ(state.FloatSeedA, 1.0);
  EXPECT_EQ(state.IntSeedA, 3);
  EXPECT_TRUE(hooks.calls.empty());

  // A fresh state, so the seed it ends with can come from this load alone. The fixture frees its
  // own state but not this one, hence the explicit release below.
  TRunState again;
  std::filesystem::remove(cwd.path() / "fF.dat");
  again.LoadReferenceData(hooks.Hooks(), dirs);
  EXPECT_EQ(again.FloatSeedA, 2.0);
  again.FreeReferenceData();
}

TEST_F(Loader, AFileHeldWithoutSharingIsPassedOver) {
  WriteBytes(cwd.path() / "fF.dat", FloatFile({10, 3, 1.0, 1}));
  WriteBytes(exeDir.path() / "fF.dat", FloatFile({10, 3, 2.0, 1}));
  // A flock belongs to the open file description, so this lock conflicts with one tried through
  // another open of the file, even within the same process. It has to be held until Load has
  // returned.
  int held = open((cwd.path() / "fF.dat").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  Load();
  close(held);
  EXPECT_EQ(state.FloatSeedA, 2.0);
}

TEST(ReferenceDirectories, AreTheCurrentTheProgramsAndTheInstalledDirectoryBesideIt) {
  vcl::TestOutside outside;
  // The directory part of the program's name is kept with its slash, and the installed directory
  // is reached from it through "..", which is left in the path as it is. Without a program name
  // both entries drop out.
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
  // The table ends at byte 88 and these 40 bytes follow it, so the size check has to accept a file
  // longer than announced.
  withTail.insert(withTail.end(), 40, 0xFF);
  WriteBytes(cwd.path() / "fF.dat", withTail);
  // 9 is a multiple of the stride, yet the count is still 9 / 3 + 1 = 4 pairs, as it is for 10
  // iterations.
  WriteBytes(cwd.path() / "fI.dat", IntFile({9, 3, 1009, -2003}));
  Load();
  EXPECT_EQ(state.FloatIterations, 10u);
  EXPECT_EQ(state.FloatStride, 3u);
  EXPECT_EQ(state.FloatSeedB, 2.3);
  ASSERT_NE(state.FloatReference, nullptr);
  // Skips the 24-byte header and compares the 4 pairs of 16 bytes each.
  EXPECT_EQ(std::memcmp(state.FloatReference, bytes.data() + 24, 64), 0);
  EXPECT_EQ(state.IntIterations, 9u);
  EXPECT_EQ(state.IntSeedB, -2003);
  ASSERT_NE(state.IntReference, nullptr);
  // The first value of the table is the negated seed A: 1009 gives -1009.
  EXPECT_EQ(state.IntReference[0], -1009);
}

// A damaged file of either kind, and what its refusal says.
struct DamagedCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // characters googletest accepts there.
  const char* name;
  const char* file;  // "fF.dat" or "fI.dat"
  std::vector<std::uint8_t> bytes;
  const char* reason;  // a part of the reason given
};
// googletest finds this by argument-dependent lookup and prints the name for a failing case;
// otherwise it would dump the raw bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

// flip is an XOR mask, so a nonzero one is sure to change the byte; 0x80 on the last byte of a
// little-endian double turns its sign. at() throws when the offset lies outside the file.
template <class Header>
std::vector<std::uint8_t> Changed(const Header& h, std::size_t offset, std::uint8_t flip) {
  auto bytes = GenerateFile(h).Bytes;
  bytes.at(offset) ^= flip;
  return bytes;
}
template <class Header>
std::vector<std::uint8_t> Cut(const Header& h, std::size_t size) {
  auto bytes = GenerateFile(h).Bytes;
  bytes.resize(size);
  return bytes;
}
// A header followed by a first pair and zeros up to `size` bytes.
std::vector<std::uint8_t> FloatWithFirstPair(const TFloatHeader& h, double p, double q,
                                             std::size_t size) {
  // Nothing is computed from the header here, so it can carry zero or infinite seeds or a huge
  // iteration count. size must be at least 40, because the pair is written to bytes 24 to 39.
  auto bytes = EncodeHeader(h);
  bytes.resize(size);
  std::memcpy(bytes.data() + 24, &p, 8);
  std::memcpy(bytes.data() + 32, &q, 8);
  return bytes;
}
std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // A fixed start gives the same bytes on every run. It must not be zero, since the shifts and
  // XORs would then yield zeros for ever.
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = std::uint8_t(x);
  }
  return bytes;
}

const double inf = std::numeric_limits<double>::infinity();
const TFloatHeader Big{100000, 100, -1.7, 2.3};  // 1001 pairs, 16040 bytes
// Also 1001 pairs, here 16 + 1001 * 8 = 8024 bytes.
const TIntHeader BigInt{100000, 100, 1009, -2003};

// A generated file with its checksum, one byte of it changed (offsets from the end when
// negative: -1 is the checksum's last byte).
template <class Header>
std::vector<std::uint8_t> SealedChanged(const Header& h, std::ptrdiff_t offset) {
  auto bytes = GenerateFile(h).Bytes;
  AppendChecksum(bytes);
  // The change comes after sealing, so the checksum still describes the unchanged bytes.
  bytes.at(offset < 0 ? bytes.size() - std::size_t(-offset) : std::size_t(offset)) ^= 0x04;
  return bytes;
}
// The same with a header field changed: a larger stride announces fewer pairs, which the
// file still holds and whose first is still what the seeds give.
template <class Header>
std::vector<std::uint8_t> SealedWithStride(Header h, std::uint32_t stride) {
  auto bytes = GenerateFile(h).Bytes;
  AppendChecksum(bytes);
  // For 100000 iterations, stride 101 announces 100000 / 101 + 1 = 991 pairs instead of 1001. The
  // size and first-pair checks therefore pass, and the checksum alone can refuse the file.
  h.Stride = stride;
  const auto header = EncodeHeader(h);
  std::copy(header.begin(), header.end(), bytes.begin());
  return bytes;
}
// The cases below keep c_str() pointers into this string, so it must live as long as they do and
// must not change.
const std::string mismatch = ChecksumMismatch;

class DamagedFile : public Loader, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, IsRefusedBeforeAnythingIsAllocatedAndLeavesItsKindEmpty) {
  const DamagedCase& c = GetParam();
  WriteBytes(cwd.path() / c.file, c.bytes);
  const bool isFloat = std::string(c.file) == "fF.dat";
  const char* other = isFloat ? "fI.dat" : "fF.dat";
  Load();
  // Only one file was written, so the other kind is reported missing, floating point first.
  // Comparing the whole list also rules out an "alloc:" entry.
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{isFloat ? "refused:fF.dat" : "notfound:fF.dat",
                                                   isFloat ? "notfound:fI.dat" : "refused:fI.dat"}))
      << other;
  ASSERT_EQ(hooks.reasons.size(), 1u);
  EXPECT_NE(hooks.reasons[0].find(c.reason), std::string::npos) << hooks.reasons[0];
  EXPECT_EQ(state.FloatIterations, 0u);
  EXPECT_EQ(state.FloatStride, 0u);
  EXPECT_EQ(state.FloatSeedA, 0.0);
  EXPECT_EQ(state.FloatReference, nullptr);
  EXPECT_EQ(state.IntIterations, 0u);
  EXPECT_EQ(state.IntSeedA, 0);
  EXPECT_EQ(state.IntReference, nullptr);
}

// Each case should pass the checks that come before the one it names. The bad-seed files are a
// full 88 bytes, so their size is not what refuses them, and SealedTableStart expects the
// first-pair message because that check runs ahead of the checksum.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFile,
    ::testing::Values(
        DamagedCase{"TruncatedTable", "fF.dat", Cut(Big, 1000), "announces 1001 pairs (16040"},
        DamagedCase{"OneByteShort", "fI.dat", Cut(BigInt, 16 + 1001 * 8 - 1), "the file holds"},
        DamagedCase{"FiveBytes", "fF.dat", Cut(Big, 5), "holds 5 bytes, less than its 24"},
        DamagedCase{"TwelveBytes", "fF.dat", Cut(Big, 12), "holds 12 bytes"},
        DamagedCase{"ShortIntHeader", "fI.dat", Cut(BigInt, 15), "less than its 16-byte header"},
        DamagedCase{"Empty", "fI.dat", {}, "holds 0 bytes"},
        DamagedCase{"RandomBytes", "fF.dat", RandomBytes(4096), ""},
        DamagedCase{"ZeroSeedA", "fF.dat", FloatWithFirstPair({10, 3, 0.0, 2.3}, 0, 0.23, 88),
                    "seed A is 0"},
        DamagedCase{"ZeroSeedB", "fF.dat", FloatWithFirstPair({10, 3, 1.0, 0.0}, -1, 0.1, 88),
                    "seed B is 0"},
        DamagedCase{"InfiniteSeedA", "fF.dat", FloatWithFirstPair({10, 3, inf, 1.0}, -inf, inf, 88),
                    "seed A is not finite"},
        DamagedCase{"NaNSeedB", "fF.dat",
                    FloatWithFirstPair({10, 3, 1.0, std::nan("")}, -1, 0.1, 88),
                    "seed B is not finite"},
        DamagedCase{"ZeroIntSeedA", "fI.dat",
                    [] {
                      auto b = EncodeHeader(TIntHeader{10, 3, 0, 2});
                      // Room for all 4 pairs, so the size check passes and the zero seed is what
                      // gets reported.
                      b.resize(16 + 4 * 8);
                      return b;
                    }(),
                    "seed A is 0"},
        DamagedCase{"WrongFirstP", "fF.dat", Changed(Big, 24, 1), "the first pair is (1.6999999999999997, "},
        DamagedCase{"WrongFirstQ", "fF.dat", Changed(Big, 32 + 7, 0x80), "its seeds give (1.7"},
        DamagedCase{"WrongFirstIntP", "fI.dat", Changed(BigInt, 16, 1),
                    "the first pair is (-1010, -2002000), its seeds give (-1009, -2002000)"},
        DamagedCase{"WrongFirstIntQ", "fI.dat", Changed(BigInt, 20, 4), "its seeds give"},
        DamagedCase{"FirstIterationFaults", "fF.dat",
                    FloatWithFirstPair({10, 3, 1.0, -1.0}, -1, 0, 88),
                    "the first iteration faults: division by zero"},
        DamagedCase{"HugeHeaderTinyFile", "fF.dat",
                    FloatWithFirstPair({0xFFFFFFFF, 1, -1.7, 2.3}, 1.7, 0, 40),
                    "announces 4294967296 pairs (68719476760 bytes), the file holds 40 bytes"},
        DamagedCase{"HugeIntHeaderTinyFile", "fI.dat",
                    [] {
                      auto b = EncodeHeader(TIntHeader{0xFFFFFFFF, 1, 1009, -2003});
                      // Header and one pair. The announced count, 0xFFFFFFFF / 1 + 1, needs 64-bit
                      // arithmetic: in 32 bits it would wrap to 0 pairs and the file would look
                      // long enough.
                      b.resize(24);
                      return b;
                    }(),
                    "announces 4294967296 pairs"},
        DamagedCase{"StrideZero", "fF.dat", FloatWithFirstPair({10, 0, -1.7, 2.3}, 1.7, 0, 200),
                    "stride 0"},
        DamagedCase{"StrideZeroInt", "fI.dat", EncodeHeader(TIntHeader{10, 0, 1009, -2003}),
                    "stride 0"},
        DamagedCase{"NoIterations", "fF.dat", Cut(TFloatHeader{0, 3, -1.7, 2.3}, 40),
                    "0 iterations"},
        // A byte changed anywhere in a checksummed table: at its start (the first pair's
        // own check sees that one), in its second pair, its middle, its last byte; in the
        // checksum itself; and a header that still passes every other check.
        DamagedCase{"SealedTableStart", "fF.dat", SealedChanged(Big, 24), "the first pair is"},
        DamagedCase{"SealedSecondPair", "fF.dat", SealedChanged(Big, 24 + 16), mismatch.c_str()},
        DamagedCase{"SealedTableMiddle", "fF.dat", SealedChanged(Big, 24 + 8008 + 3),
                    mismatch.c_str()},
        DamagedCase{"SealedTableEnd", "fF.dat", SealedChanged(Big, 16040 - 1), mismatch.c_str()},
        DamagedCase{"SealedChecksum", "fF.dat", SealedChanged(Big, -1), mismatch.c_str()},
        DamagedCase{"SealedHeader", "fF.dat", SealedWithStride(Big, 101), mismatch.c_str()},
        DamagedCase{"SealedIntTableStart", "fI.dat", SealedChanged(BigInt, 16), "the first pair"},
        DamagedCase{"SealedIntSecondPair", "fI.dat", SealedChanged(BigInt, 16 + 8 + 4),
                    mismatch.c_str()},
        DamagedCase{"SealedIntTableMiddle", "fI.dat", SealedChanged(BigInt, 16 + 4004),
                    mismatch.c_str()},
        DamagedCase{"SealedIntTableEnd", "fI.dat", SealedChanged(BigInt, 8024 - 1),
                    mismatch.c_str()},
        DamagedCase{"SealedIntChecksum", "fI.dat", SealedChanged(BigInt, -32), mismatch.c_str()},
        DamagedCase{"SealedIntHeader", "fI.dat", SealedWithStride(BigInt, 1000), mismatch.c_str()},
        // The checksum found at the file's end, yet the table it needs runs into it.
        DamagedCase{"SealedTableCut", "fI.dat",
                    [] {
                      auto bytes = GenerateFile(BigInt).Bytes;
                      // Drops the last pair, leaving 8016 of the 8024 bytes needed. The checksum
                      // appended next matches these shortened bytes, so the refusal has to come
                      // from measuring the table without the trailer.
                      bytes.resize(bytes.size() - 8);
                      AppendChecksum(bytes);
                      return bytes;
                    }(),
                    "announces 1001 pairs"}),
    [](const auto& info) { return std::string(info.param.name); });

// A checksummed file loads verified and silently; a file without one (or whose trailer is
// not recognised, the table being intact) loads unverified and is reported once; a checksum
// that fails keeps nothing, not even the state a previous load left.
TEST_F(Loader, ChecksumsAreVerifiedAndTheirAbsenceIsReportedOncePerFile) {
  auto sealed = GenerateFile(BigInt).Bytes;
  AppendChecksum(sealed);
  WriteBytes(cwd.path() / "fI.dat", sealed);
  WriteBytes(cwd.path() / "fF.dat", FloatFile(Big));
  Load();
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_EQ(hooks.unverified, std::vector<std::string>{"fF.dat"});
  EXPECT_FALSE(state.FloatVerified);
  EXPECT_TRUE(state.IntVerified);
  ASSERT_NE(state.IntReference, nullptr);
  EXPECT_EQ(std::memcmp(state.IntReference, sealed.data() + 16, 1001 * 8), 0);

  auto floats = GenerateFile(Big).Bytes;
  AppendChecksum(floats);
  // Byte 16040 is the first one past the table (24 + 1001 * 16).
  floats.at(16040) ^= 1;  // the trailer's mark: bytes after the table, ignored
  WriteBytes(cwd.path() / "fF.dat", floats);
  // Byte 5000 lies well inside the table, past the first pair, so the checksum is the check that
  // catches it.
  sealed.at(5000) ^= 1;
  WriteBytes(cwd.path() / "fI.dat", sealed);
  // Kept to show that the refused reload leaves the integer table of the first load in place,
  // together with its stride and its verified flag.
  const std::int32_t* before = state.IntReference;
  hooks = Recorder();
  Load();
  EXPECT_EQ(hooks.unverified, std::vector<std::string>{"fF.dat"});
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"refused:fI.dat"});
  EXPECT_FALSE(state.FloatVerified);
  EXPECT_EQ(state.FloatIterations, Big.Iterations);
  EXPECT_EQ(state.IntReference, before);
  EXPECT_TRUE(state.IntVerified);
  EXPECT_EQ(state.IntStride, BigInt.Stride);
}

TEST_F(Loader, WithoutARefusedHookARefusedFileIsStillHeardOfAsMissing) {
  // 8 bytes are fewer than the 24 of a header, so the file is refused; with no Refused hook the
  // loader reports it through NotFound instead.
  WriteBytes(cwd.path() / "fF.dat", {10, 0, 0, 0, 0, 0, 0, 0});
  state.LoadReferenceData(hooks.Hooks(false), dirs);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"notfound:fF.dat", "notfound:fI.dat"}));
}

TEST_F(Loader, ARefusedFileIsNamedWithTheDirectoryItWasFoundIn) {
  WriteBytes(exeDir.path() / "fI.dat", Cut(BigInt, 100));
  Load();
  // Entry 0 is the missing fF.dat, as the floating-point file is handled first.
  EXPECT_EQ(hooks.calls.at(1), "refused:" + exeDir.dir() + "fI.dat");
}

TEST_F(Loader, ATableThatCannotBeHeldFailsCleanlyAndTheIntegerHalfStillLoads) {
  // 2^32 - 1 iterations at stride 1: 2^32 pairs, more than a worker's cursor can index, in a
  // file that holds them all (sparse) with the right first pair.
  WriteBytes(cwd.path() / "fF.dat", FloatWithFirstPair({0xFFFFFFFF, 1, 1.0, 1.0}, -1, 0.2, 40));
  // Extends the 40 written bytes to 68719476760 without storing the rest, which reads as zeros.
  // The size check passes, so the load gets as far as the allocation.
  std::filesystem::resize_file(cwd.path() / "fF.dat", 24 + (std::uint64_t(1) << 32) * 16);
  WriteBytes(cwd.path() / "fI.dat", IntFile({10, 3, 1009, -2003}));
  state.FloatIterations = 7;  // a previous table is released first
  state.FloatReference = static_cast<double*>(std::calloc(16, 1));
  Load();
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"alloc:fF.dat"});
  EXPECT_EQ(state.FloatIterations, 0u);
  EXPECT_EQ(state.FloatReference, nullptr);
  // The stride of the new header stays although its table was not kept, so a nonzero stride alone
  // does not mean that a table is loaded.
  EXPECT_EQ(state.FloatStride, 1u);
  EXPECT_EQ(state.IntIterations, 10u);
  EXPECT_NE(state.IntReference, nullptr);
}

TEST_F(Loader, NaNsInATableAreLoadedAsTheyAre) {
  auto bytes = FloatFile({10, 3, -1.7, 2.3});
  const double nan = std::nan("");
  // Overwrites the first value of the second pair, which is element 2 of the loaded array. In the
  // first pair a NaN would fail the comparison with the seeds, and this file has no checksum to
  // notice the change.
  std::memcpy(bytes.data() + 24 + 16, &nan, 8);
  WriteBytes(cwd.path() / "fF.dat", bytes);
  Load();
  ASSERT_NE(state.FloatReference, nullptr);
  EXPECT_TRUE(std::isnan(state.FloatReference[2]));
}

}  // namespace
