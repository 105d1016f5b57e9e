// The reference file format, the generator, and the data files the build ships.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Support.h"
#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"
#include "engine/Sha256.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"

namespace {

// Checks the parts a reference file is built from, then the files themselves. Headers are overlaid
// from raw bytes, the generator turns a header into a file image or an error text, and FileFault
// decides from the leading bytes and the file size whether an image is acceptable. The last test
// chains them: it regenerates each shipped file from its own header, appends the checksum,
// compares all the bytes and runs a worker's pass over the table.
TEST(Sha256, KnownDigests) {
  auto digest = [](const std::string& s) {
    return Sha256Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(digest(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
  // The same bytes given in pieces of every size around a block's.
  const std::string text(1000, 'a');
  const auto whole = Sha256Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // Blocks are 64 bytes: 55 is the longest message whose padding and length still fit one block,
  // 63 to 65 straddle the boundary, and 130 spans two blocks with 2 bytes left over.
  for (std::size_t piece : {1, 55, 63, 64, 65, 130}) {
    TSha256 sha;
    // The last piece is usually short: at 65 bytes a piece, 15 pieces cover 975 and the last holds
    // 25.
    for (std::size_t at = 0; at < text.size(); at += piece)
      sha.Add(reinterpret_cast<const std::uint8_t*>(text.data()) + at,
              std::min(piece, text.size() - at));
    std::string hex;
    for (std::uint8_t b : sha.Finish())
      hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    EXPECT_EQ(hex, whole) << piece;
  }
}

TEST(ReferenceHeader, AShortFileChangesOnlyTheBytesItHolds) {
  TIntHeader h{0x11111111, 0x22222222, 0x33333333, 0x44444444};
  // Four bytes fill Iterations, and the other two replace only the low half of Stride, because the
  // fields are little-endian: 0x22222222 becomes 0x2222BBAA.
  const std::uint8_t bytes[] = {1, 0, 0, 0, 0xAA, 0xBB};
  OverlayHeader(bytes, sizeof bytes, h);
  EXPECT_EQ(h.Iterations, 1u);
  EXPECT_EQ(h.Stride, 0x2222BBAAu);
  EXPECT_EQ(h.SeedA, 0x33333333);
  EXPECT_EQ(h.SeedB, 0x44444444);

  TFloatHeader f{7, 3, 1.5, -2.5};
  TFloatHeader read{};
  std::vector<std::uint8_t> image = EncodeHeader(f);
  ASSERT_EQ(image.size(), 24u);
  // The vector holds just the 24 header bytes although 124 are announced, so the overlay must stop
  // at the header's size or it would read beyond the buffer.
  OverlayHeader(image.data(), image.size() + 100, read);  // bytes past the header: ignored
  EXPECT_EQ(read.Iterations, 7u);
  EXPECT_EQ(read.Stride, 3u);
  EXPECT_EQ(read.SeedA, 1.5);
  EXPECT_EQ(read.SeedB, -2.5);
}

TEST(ReferenceHeader, TablesBeyondWhatACursorCanIndexDoNotFit) {
  EXPECT_EQ(TableBytes(MaxTablePairs, 16), MaxTablePairs * 16);
  EXPECT_EQ(TableBytes(MaxTablePairs + 1, 16), 0u);
  // Stride 1 needs 4294967295 + 1 pairs, a count that no longer fits 32 bits; a result of 0 bytes
  // means the table does not fit.
  EXPECT_EQ(TableBytes(TablePairs(0xFFFFFFFF, 1), 8), 0u);
}

TEST(Generator, FirstPairFollowsFromTheSeeds) {
  // Nine iterations at stride 3 give 9 / 3 + 1 = 4 pairs, hence 8 values, though only iterations
  // 0, 3 and 6 are compared.
  const TFloatHeader f{9, 3, 2.5, -0.75};
  auto table = FloatTable(f);
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table[0], -2.5);
  {
    TCheckArithmetic unit;
    // The start value is the double 0.1 widened, not 0.1L, so the expected q must begin from the
    // same rounded number. Volatile makes the sum run here, under the unit's precision, instead of
    // being folded at compile time.
    volatile long double a = 2.5L, b = -0.75L, tenth = 0.1;
    EXPECT_EQ(table[1], double(a * tenth + b * tenth));
  }
  EXPECT_EQ(table[6], 0.0);  // pair 3 is read, never compared: zero
  EXPECT_EQ(table[7], 0.0);

  auto ints = IntTable({10, 3, 1009, -2003});
  EXPECT_EQ(ints[0], -1009);
  EXPECT_EQ(ints[1], 1000 + 1000 * -2003);
}

TEST(Generator, RefusesHeadersThatWouldFaultNamingTheIteration) {
  // With integer seed A 0, p is 0 as well, so both divisions would fault; the message shows that p
  // * q / A is examined before q / p. A quiet NaN raises no invalid flag as it passes through
  // arithmetic, which is why its case has a text of its own.
  struct Case {
    const char* name;
    TGeneratedFile file;
    const char* says;
  } cases[] = {
      {"float stride 0", GenerateFile(TFloatHeader{10, 0, 1, 1}), "stride 0"},
      {"int stride 0", GenerateFile(TIntHeader{10, 0, 3, 2}), "stride 0"},
      {"float seed A 0", GenerateFile(TFloatHeader{10, 3, 0, 1}), "iteration 0 faults: invalid"},
      {"float q reaches 0", GenerateFile(TFloatHeader{10, 3, 1e308, -1e308}),
       "iteration 0 faults: division by zero"},
      {"float overflow", GenerateFile(TFloatHeader{10, 3, 1, 1e-320}),
       "iteration 0 faults: overflow"},
      {"float NaN seed", GenerateFile(TFloatHeader{10, 3, NAN, 1}), "iteration 0 faults: a NaN"},
      {"int seed A 0", GenerateFile(TIntHeader{10, 3, 0, 2}),
       "iteration 0 faults: division by zero: p * q / A"},
      {"int p reaches 0", GenerateFile(TIntHeader{100, 3, 3, 2}),
       "iteration 51 faults: division by zero: q / p"},
      {"table too large", GenerateFile(TIntHeader{0xFFFFFFFF, 1, 3, 2}), "too large"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.file.Bytes.empty()) << c.name;
    EXPECT_NE(c.file.Error.find(c.says), std::string::npos) << c.name << ": " << c.file.Error;
  }
  // Faults past the last iteration do not matter: 51 iterations of seeds 3 and 2 are fine.
  EXPECT_EQ(GenerateFile(TIntHeader{51, 3, 3, 2}).Error, "");
}

// Every file the generator makes is one the loader trusts, whatever its header; the table
// is never needed to decide.
TEST(FileFault, TrustsEveryGeneratedFile) {
  for (const TFloatHeader& h :
       {TFloatHeader{1, 1, 1.0, 1.0}, TFloatHeader{10, 3, -1.7, 2.3}, TFloatHeader{9, 3, 3.0, 1.0},
        TFloatHeader{2, 5, 1e300, 1e300}, TFloatHeader{1000, 997, -1.7, 2.3}}) {
    auto bytes = GenerateFile(h).Bytes;
    ASSERT_FALSE(bytes.empty());
    TFloatHeader decoded;
    // 40 bytes are the 24-byte header and one 16-byte pair, which even the smallest table has; the
    // real file size is passed separately.
    EXPECT_EQ(FileFault(bytes.data(), 40, bytes.size(), decoded), "") << h.SeedA;
    EXPECT_EQ(decoded.SeedB, h.SeedB);
  }
  // Seed A is written as a subtraction because 2147483648 does not fit an int. Its single step
  // leaves y at 0, which a second iteration could not divide by.
  for (const TIntHeader& h : {TIntHeader{51, 3, 3, 2}, TIntHeader{10, 3, 1009, -2003},
                              TIntHeader{1, 7, -2147483647 - 1, 0}, TIntHeader{9, 3, 3, 2}}) {
    auto bytes = GenerateFile(h).Bytes;
    ASSERT_FALSE(bytes.empty());
    TIntHeader decoded;
    EXPECT_EQ(FileFault(bytes.data(), 24, bytes.size(), decoded), "") << h.SeedA;
  }
}

std::vector<std::uint8_t> ReadShipped(const char* name) {
  std::ifstream in(std::string(DRAVENKEL_BIN_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A file beside the executable is what the generator makes for its header, with its
// checksum, and a whole pass over it compares every pair without an error or a fault.
template <class Header, class Worker, class PassFn>
void ExpectShippedFileValid(const char* name, PassFn pass) {
  auto bytes = ReadShipped(name);
  Header h;
  OverlayHeader(bytes.data(), bytes.size(), h);
  // With zero iterations the pass below would complete without comparing anything and prove
  // nothing.
  ASSERT_GT(h.Iterations, 0u) << name;
  auto generated = GenerateFile(h).Bytes;
  AppendChecksum(generated);
  EXPECT_EQ(bytes, generated) << name;
  Header checked;
  EXPECT_EQ(FileFault(bytes.data(), bytes.size(), bytes.size(), checked), "") << name;
  auto table = TableValues<decltype(h.SeedA)>(bytes, h.Size);
  // Keeps two values per pair, so that nothing after the table, such as the checksum, stays in it.
  table.resize(std::size_t(2 * TablePairs(h.Iterations, h.Stride)));
  // Never resumed: the worker only carries the fields, and the pass runs on the test thread.
  Worker w(true);
  w.Reference = table.data();
  w.Iterations = h.Iterations;
  w.Stride = h.Stride;
  w.SeedA = h.SeedA;
  w.SeedB = h.SeedB;
  EXPECT_EQ(pass(w), TPassEnd::Completed) << name;
  EXPECT_EQ(w.Errors, 0) << name;
}

TEST(ShippedData, BothFilesMatchEveryComparedPairOfAPass) {
  ExpectShippedFileValid<TFloatHeader, fCheck>("fF.dat", [](fCheck& w) {
    // The test thread has to be given the arithmetic that a worker's own thread loads for itself;
    // the integer pass needs none.
    TCheckArithmetic unit;
    return FloatPass(w, [] { return false; });
  });
  ExpectShippedFileValid<TIntHeader, iCheck>(
      "fI.dat", [](iCheck& w) { return IntPass(w, [] { return false; }); });
}

}  // namespace
