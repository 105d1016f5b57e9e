#pragma once
// SHA-256 (FIPS 180-4): the checksum that guards a reference data file's table, and the
// digests of the reference data that a run without a window reports.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A digest computed over bytes given in any number of pieces.
class TSha256 {
 public:
  using TDigest = std::array<std::uint8_t, 32>;

  void Add(const std::uint8_t* data, std::size_t size);
  // The digest of every byte added; the object is spent afterwards.
  TDigest Finish();

 private:
  std::array<std::uint32_t, 8> m_state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t m_block[64] = {};
  std::size_t m_used = 0;     // bytes waiting in m_block
  std::uint64_t m_total = 0;  // bytes added in all
};

// The digest of a byte string as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::uint8_t* data, std::size_t size);
