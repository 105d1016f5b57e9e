#pragma once
// The reference data files fF.dat and fI.dat: a little-endian header (iterations, stride,
// seed A, seed B) and a table of N + 1 pairs (expected p, expected q), N = iterations /
// stride. Pure functions over bytes, shared by the loader, the generator and the tests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct TFloatHeader {
  std::uint32_t Iterations = 0;
  std::uint32_t Stride = 0;
  double SeedA = 0;
  double SeedB = 0;
  static constexpr std::size_t Size = 24;      // bytes in the file
  static constexpr std::size_t PairSize = 16;  // bytes of one (p, q) pair
};

struct TIntHeader {
  std::uint32_t Iterations = 0;
  std::uint32_t Stride = 0;
  std::int32_t SeedA = 0;
  std::int32_t SeedB = 0;
  static constexpr std::size_t Size = 16;
  static constexpr std::size_t PairSize = 8;
};

// The largest table a file may ask for: a worker's Cursor counts values in a signed
// 32-bit integer, so 2 (N + 1) must stay below 2^31.
constexpr std::uint64_t MaxTablePairs = 0x3FFFFFFF;

// Overlays the first `size` bytes of a file (at most the header's size) on `header`: a
// file shorter than its header changes only the bytes it holds.
void OverlayHeader(const std::uint8_t* bytes, std::size_t size, TFloatHeader& header);
void OverlayHeader(const std::uint8_t* bytes, std::size_t size, TIntHeader& header);
// The header as the file stores it.
std::vector<std::uint8_t> EncodeHeader(const TFloatHeader& header);
std::vector<std::uint8_t> EncodeHeader(const TIntHeader& header);

// Pairs in the table, iterations / stride + 1; stride must not be 0.
constexpr std::uint64_t TablePairs(std::uint32_t iterations, std::uint32_t stride) {
  return std::uint64_t(iterations / stride) + 1;
}
// Pairs a pass compares, those of the iterations 0, stride, 2 stride, ... below iterations;
// stride must not be 0.
constexpr std::uint64_t ComparedPairs(std::uint32_t iterations, std::uint32_t stride) {
  return (std::uint64_t(iterations) + stride - 1) / stride;
}
// Bytes of a table of `pairs` pairs, or 0 when it cannot be held: more than MaxTablePairs,
// or more than this process can address.
std::size_t TableBytes(std::uint64_t pairs, std::size_t pairSize);

// The table values that follow the header in a whole file image, as many as it holds
// completely.
template <class Value>
std::vector<Value> TableValues(const std::vector<std::uint8_t>& file, std::size_t headerSize) {
  std::vector<Value> values(file.size() > headerSize ? (file.size() - headerSize) / sizeof(Value)
                                                     : 0);
  if (!values.empty())
    std::memcpy(values.data(), file.data() + headerSize, values.size() * sizeof(Value));
  return values;
}

// Why a reference file cannot be trusted, or "" when it can. `start` holds the file's first
// `startSize` bytes (its header and first pair, where the file has them) and `fileSize` is
// the file's whole length, so nothing need be allocated to decide; a whole header is decoded
// into `header`. A file is trusted when its header is whole, its stride is at least 1, it
// runs at least one iteration, it holds the header and all N + 1 pairs the header announces,
// its seeds are ones a pass can start from (floating point: both non-zero and finite;
// integer: A non-zero), the first iteration runs without a fault, and the first pair is that
// iteration's p and q. The floating-point one borrows the calling thread's x87 unit and puts
// it back.
std::string FileFault(const std::uint8_t* start, std::size_t startSize, std::uint64_t fileSize,
                      TFloatHeader& header);
std::string FileFault(const std::uint8_t* start, std::size_t startSize, std::uint64_t fileSize,
                      TIntHeader& header);

// A file may end with a checksum trailer: ChecksumMagic, then the SHA-256 of every byte
// before the trailer (header, table and anything between). The generator writes it right
// after the table, where the format's readers ignore bytes, so a file with a trailer is
// still a plain reference file to them; a file without one still loads, unverified.
constexpr std::size_t ChecksumSize = 40;
constexpr std::uint8_t ChecksumMagic[8] = {'D', 'K', 'S', 'H', 'A', '2', '5', '6'};
// Appends the trailer for everything `file` holds.
void AppendChecksum(std::vector<std::uint8_t>& file);
// Whether a file of `fileSize` bytes, whose last min(fileSize, ChecksumSize) bytes are `tail`,
// ends with a trailer: at least a header's worth of bytes before it and the magic at its
// start. The digest itself is checked by ChecksumMatches.
bool HasChecksum(const std::uint8_t* tail, std::uint64_t fileSize, std::size_t headerSize);
// Whether the trailer `tail` (ChecksumSize bytes) holds `digest`.
bool ChecksumMatches(const std::uint8_t* tail, const std::array<std::uint8_t, 32>& digest);
// What a refusal for a digest that differs says.
extern const char* const ChecksumMismatch;

// A generated file, or why the header was refused.
struct TGeneratedFile {
  std::vector<std::uint8_t> Bytes;  // empty when refused
  std::string Error;                // empty when generated
};
// Runs a pass as a worker would and records p and q of every compared iteration; a pair
// that is read but never compared holds zeros. The file ends with its table (no trailer). Refuses a
// header whose pass would fault (stride 0, a zero divisor, an overflow, an invalid operation, a NaN
// at a comparison) or whose table is too large, naming the iteration. The floating-point one
// borrows the calling thread's x87 unit and puts it back.
TGeneratedFile GenerateFile(const TFloatHeader& header);
TGeneratedFile GenerateFile(const TIntHeader& header);
