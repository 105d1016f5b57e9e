/*
 * Decides whether a reference file can be trusted and builds new ones, working only on bytes in
 * memory. The check goes from lengths to header to seeds, then recomputes the first iteration with
 * the same step functions a pass uses and compares it with the stored pair. Generation runs the
 * whole pass with those steps and fills a table behind the encoded header; a checksum trailer can
 * be appended afterwards. Templates hold what both kinds share, and overloads supply the seed
 * rules and arithmetic that differ. Nothing is kept between calls.
 */
#include "engine/ReferenceFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/FloatUnit.h"
#include "engine/Recurrence.h"
#include "engine/Sha256.h"

static_assert(std::endian::native == std::endian::little,
              "the reference files are little-endian and are read as they lie in memory");

namespace {

// Both headers are four 4- or 8-byte fields in file order; the image below is that order.
template <class Header>
void Overlay(const std::uint8_t* bytes, std::size_t size, Header& h) {
  // Filled from the header's current fields first, so bytes the file lacks come back unchanged: a
  // 6-byte file replaces Iterations and the low two bytes of Stride.
  std::uint8_t image[Header::Size];
  // Bytes of one seed, what remains after the two 4-byte counts: (24 - 8) / 2 = 8 for a double,
  // (16 - 8) / 2 = 4 for an integer.
  const std::size_t half = (Header::Size - 8) / 2;
  std::memcpy(image, &h.Iterations, 4);
  std::memcpy(image + 4, &h.Stride, 4);
  std::memcpy(image + 8, &h.SeedA, half);
  std::memcpy(image + 8 + half, &h.SeedB, half);
  // An empty file has no bytes at all (and may come with a null pointer).
  if (size > 0) std::memcpy(image, bytes, std::min(size, Header::Size));
  std::memcpy(&h.Iterations, image, 4);
  std::memcpy(&h.Stride, image + 4, 4);
  std::memcpy(&h.SeedA, image + 8, half);
  std::memcpy(&h.SeedB, image + 8 + half, half);
}

template <class Header>
std::vector<std::uint8_t> Encode(const Header& h) {
  std::vector<std::uint8_t> bytes(Header::Size);
  const std::size_t half = (Header::Size - 8) / 2;
  std::memcpy(bytes.data(), &h.Iterations, 4);
  std::memcpy(bytes.data() + 4, &h.Stride, 4);
  std::memcpy(bytes.data() + 8, &h.SeedA, half);
  std::memcpy(bytes.data() + 8 + half, &h.SeedB, half);
  return bytes;
}

std::string FloatFaultText(std::uint16_t flags) {
  std::string text;
  // One iteration can raise several flags, so the reasons are joined with commas.
  auto add = [&](const char* what) { text += (text.empty() ? "" : ", ") + std::string(what); };
  if (flags & 0x0004) add("division by zero (x, y or q reached zero, or a seed is zero)");
  if (flags & 0x0008) add("overflow (a stored value exceeds the double range)");
  if (flags & 0x0001) add("invalid operation");
  return text;
}

// Which division of an integer iteration faults, for the generator's message.
std::string IntFaultText(std::int32_t x, std::int32_t y, std::int32_t A, std::int32_t B) {
  using namespace recurrence_detail;
  // Divides refuses just two cases, so a divisor other than 0 here means the overflowing quotient.
  auto why = [](std::int32_t d, const char* what) {
    return std::string(d == 0 ? "division by zero: " : "-2147483648 / -1: ") + what;
  };
  // Same order as IntStep. Each division must pass its test before it is evaluated below, or
  // building the message would itself fault.
  if (!Divides(x, y)) return why(y, "x / y");
  if (!Divides(y, x)) return why(x, "y / x");
  const std::int32_t p = Sub(Sub(x / y, y / x), A), q = Add(x, Mul(y, B));
  if (!Divides(Mul(p, q), A)) return why(A, "p * q / A");
  return why(p, "q / p");
}

template <class Header>
std::string Refusal(const Header& h) {
  if (h.Stride == 0) return "stride 0 is refused (every pass would divide by zero)";
  // The stride test above must come first, since TablePairs divides by it. A table has at least
  // one pair, so 0 bytes can only mean too large.
  if (TableBytes(TablePairs(h.Iterations, h.Stride), Header::PairSize) == 0)
    return "the table of " + std::to_string(TablePairs(h.Iterations, h.Stride)) +
           " pairs is too large";
  return {};
}

std::string AtIteration(std::uint32_t i, const std::string& why) {
  return "iteration " + std::to_string(i) + " faults: " + why;
}

std::string Number(double v) {
  char text[32];
  // 17 significant digits tell any two different doubles apart; 0.1 prints as 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}
std::string Number(std::int32_t v) {
  return std::to_string(v);
}

// Both seeds are divisors in FloatStep (p / q / A and q / B), so neither may be 0.
std::string SeedFault(const TFloatHeader& h) {
  for (const auto& [name, seed] : {std::pair{"A", h.SeedA}, std::pair{"B", h.SeedB}}) {
    if (!std::isfinite(seed)) return std::string("seed ") + name + " is not finite";
    if (seed == 0) return std::string("seed ") + name + " is 0";
  }
  return {};
}
std::string SeedFault(const TIntHeader& h) {
  // B is only multiplied and subtracted in IntStep, so 0 is allowed for it.
  return h.SeedA == 0 ? "seed A is 0" : "";
}

// The p and q of a pass's first iteration, or why that iteration faults.
std::string FirstPair(const TFloatHeader& h, double& p, double& q) {
  // Must live until FloatFaults has read the flags: FloatStep needs the prepared unit.
  TCheckArithmetic borrow;
  double x = FloatStart, y = FloatStart;
  FloatStep(x, y, h.SeedA, h.SeedB, p, q);
  if (std::uint16_t flags = FloatFaults(x, y)) return FloatFaultText(flags);
  return {};
}
std::string FirstPair(const TIntHeader& h, std::int32_t& p, std::int32_t& q) {
  std::int32_t x = IntStart, y = IntStart;
  // With A = 3 and B = 5, x = y = 1000 gives p = 1 - 1 - 3 = -3 and q = 1000 + 5000 = 6000.
  if (!IntStep(x, y, h.SeedA, h.SeedB, p, q))
    return IntFaultText(IntStart, IntStart, h.SeedA, h.SeedB);
  return {};
}

template <class Header>
std::string Fault(const std::uint8_t* start, std::size_t startSize, std::uint64_t fileSize,
                  Header& h) {
  using Value = decltype(Header::SeedA);
  if (fileSize < Header::Size)
    return "the file holds " + std::to_string(fileSize) + " bytes, less than its " +
           std::to_string(Header::Size) + "-byte header";
  // The file is long enough, so a short start here means the read failed.
  if (startSize < Header::Size) return "its header cannot be read";
  OverlayHeader(start, Header::Size, h);
  if (h.Stride == 0) return "stride 0";
  if (h.Iterations == 0) return "0 iterations (nothing would be checked)";
  const std::uint64_t pairs = TablePairs(h.Iterations, h.Stride);
  // Cannot overflow 64 bits: there are at most 2^32 pairs. 10 iterations at stride 3 make 4 pairs,
  // so a floating-point file needs 24 + 4 * 16 = 88 bytes; a longer file passes.
  const std::uint64_t needed = Header::Size + pairs * Header::PairSize;
  if (fileSize < needed)
    return "its header announces " + std::to_string(pairs) + " pairs (" + std::to_string(needed) +
           " bytes), the file holds " + std::to_string(fileSize) + " bytes";
  if (startSize < Header::Size + Header::PairSize) return "its first pair cannot be read";
  if (std::string why = SeedFault(h); !why.empty()) return why;
  Value p, q, fileP, fileQ;
  if (std::string why = FirstPair(h, p, q); !why.empty())
    return "the first iteration faults: " + why;
  std::memcpy(&fileP, start + Header::Size, sizeof(Value));
  std::memcpy(&fileQ, start + Header::Size + sizeof(Value), sizeof(Value));
  // Exact comparison, with no tolerance. A NaN in the file differs from everything and is refused
  // too.
  if (fileP != p || fileQ != q)
    return "the first pair is (" + Number(fileP) + ", " + Number(fileQ) + "), its seeds give (" +
           Number(p) + ", " + Number(q) + ")";
  return {};
}

}  // namespace

void OverlayHeader(const std::uint8_t* bytes, std::size_t size, TFloatHeader& header) {
  Overlay(bytes, size, header);
}
void OverlayHeader(const std::uint8_t* bytes, std::size_t size, TIntHeader& header) {
  Overlay(bytes, size, header);
}
std::vector<std::uint8_t> EncodeHeader(const TFloatHeader& header) {
  return Encode(header);
}
std::vector<std::uint8_t> EncodeHeader(const TIntHeader& header) {
  return Encode(header);
}

std::string FileFault(const std::uint8_t* start, std::size_t startSize, std::uint64_t fileSize,
                      TFloatHeader& header) {
  return Fault(start, startSize, fileSize, header);
}
std::string FileFault(const std::uint8_t* start, std::size_t startSize, std::uint64_t fileSize,
                      TIntHeader& header) {
  return Fault(start, startSize, fileSize, header);
}

const char* const ChecksumMismatch =
    "its checksum does not match its contents (the file is damaged)";

void AppendChecksum(std::vector<std::uint8_t>& file) {
  TSha256 sha;
  sha.Add(file.data(), file.size());
  // Taken before the trailer is inserted, so the digest does not cover the magic or itself.
  const TSha256::TDigest digest = sha.Finish();
  file.insert(file.end(), std::begin(ChecksumMagic), std::end(ChecksumMagic));
  file.insert(file.end(), digest.begin(), digest.end());
}

bool HasChecksum(const std::uint8_t* tail, std::uint64_t fileSize, std::size_t headerSize) {
  // The length test also guards the memcmp: a shorter file may not fill the magic's bytes in the
  // tail.
  return fileSize >= headerSize + ChecksumSize &&
         std::memcmp(tail, ChecksumMagic, sizeof ChecksumMagic) == 0;
}

bool ChecksumMatches(const std::uint8_t* tail, const std::array<std::uint8_t, 32>& digest) {
  return std::memcmp(tail + sizeof ChecksumMagic, digest.data(), digest.size()) == 0;
}

std::size_t TableBytes(std::uint64_t pairs, std::size_t pairSize) {
  if (pairs > MaxTablePairs) return 0;
  // Dividing the limit avoids a product that could wrap around where size_t has 32 bits.
  if (pairs > std::numeric_limits<std::size_t>::max() / pairSize) return 0;
  return std::size_t(pairs) * pairSize;
}

TGeneratedFile GenerateFile(const TFloatHeader& h) {
  if (std::string why = Refusal(h); !why.empty()) return {{}, why};
  std::vector<std::uint8_t> bytes = EncodeHeader(h);
  const std::size_t headerSize = bytes.size();
  // The new bytes are zeros, which the last pair keeps when stride divides iterations: 9
  // iterations at stride 3 give 4 pairs, but only 0, 3 and 6 are recorded.
  bytes.resize(headerSize + TableBytes(TablePairs(h.Iterations, h.Stride), h.PairSize));
  TCheckArithmetic borrow;
  double x = FloatStart, y = FloatStart, p, q;
  for (std::uint32_t i = 0, k = 0; i < h.Iterations; ++i) {
    FloatStep(x, y, h.SeedA, h.SeedB, p, q);
    // Tested after every iteration, not just recorded ones, because each state feeds the next.
    if (std::uint16_t flags = FloatFaults(x, y)) return {{}, AtIteration(i, FloatFaultText(flags))};
    if (i % h.Stride == 0) {
      // A NaN is unequal even to itself, so a stored one could never match.
      if (std::isnan(p) || std::isnan(q))
        return {{}, AtIteration(i, "a NaN reaches the comparison (invalid operation)")};
      std::memcpy(bytes.data() + headerSize + std::size_t(k) * h.PairSize, &p, 8);
      std::memcpy(bytes.data() + headerSize + std::size_t(k) * h.PairSize + 8, &q, 8);
      ++k;
    }
  }
  return {std::move(bytes), {}};
}

TGeneratedFile GenerateFile(const TIntHeader& h) {
  if (std::string why = Refusal(h); !why.empty()) return {{}, why};
  std::vector<std::uint8_t> bytes = EncodeHeader(h);
  const std::size_t headerSize = bytes.size();
  bytes.resize(headerSize + TableBytes(TablePairs(h.Iterations, h.Stride), h.PairSize));
  std::int32_t x = IntStart, y = IntStart, p, q;
  for (std::uint32_t i = 0, k = 0; i < h.Iterations; ++i) {
    // Kept because the state means nothing after a failed IntStep, and IntFaultText replays the
    // iteration from its beginning.
    const std::int32_t x0 = x, y0 = y;
    if (!IntStep(x, y, h.SeedA, h.SeedB, p, q))
      return {{}, AtIteration(i, IntFaultText(x0, y0, h.SeedA, h.SeedB))};
    if (i % h.Stride == 0) {
      // k counts recorded pairs and stays inside the table. At stride 3, iteration 6 is pair 2 and
      // lands at byte 16 + 2 * 8 = 32.
      std::memcpy(bytes.data() + headerSize + std::size_t(k) * h.PairSize, &p, 4);
      std::memcpy(bytes.data() + headerSize + std::size_t(k) * h.PairSize + 4, &q, 4);
      ++k;
    }
  }
  return {std::move(bytes), {}};
}
