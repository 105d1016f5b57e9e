/*
 * Computes a SHA-256 digest over bytes that may arrive in pieces. Add hashes whole 64-byte blocks
 * straight from the caller's data when nothing is waiting and gathers the rest in m_block, and
 * Block folds each full block into the eight state words. Finish pads the message through Add
 * itself, which changes the state, so an object gives one digest. Sha256Hex runs this sequence for
 * a single buffer.
 */
#include "engine/Sha256.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay between 1 and 31, since shifting a 32-bit value by 32 is undefined; the calls here
// use 2 to 25.
std::uint32_t Rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

void Block(std::array<std::uint32_t, 8>& h, const std::uint8_t* b) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t(b[4 * i]) << 24 | std::uint32_t(b[4 * i + 1]) << 16 |
           std::uint32_t(b[4 * i + 2]) << 8 | b[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 =
        k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const std::uint32_t t2 =
        (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & bb) ^ (a & c) ^ (bb & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = bb;
    bb = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += bb;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

}  // namespace

void TSha256::Add(const std::uint8_t* data, std::size_t size) {
  m_total += size;
  while (size > 0) {
    // Hashing directly needs an empty m_block, or these bytes would overtake the waiting ones.
    // With 10 bytes waiting, adding 100 copies 54, hashes m_block and leaves 46 waiting.
    if (m_used == 0 && size >= 64) {
      Block(m_state, data);
      data += 64;
      size -= 64;
      continue;
    }
    const std::size_t n = std::min(size, 64 - m_used);
    std::memcpy(m_block + m_used, data, n);
    m_used += n;
    data += n;
    size -= n;
    if (m_used == 64) {
      Block(m_state, m_block);
      m_used = 0;
    }
  }
}

TSha256::TDigest TSha256::Finish() {
  // The 0x80 marker, zeros up to 56 bytes of a block, and the length in bits.
  const std::uint64_t bits = m_total * 8;
  const std::uint8_t marker = 0x80, zero = 0;
  // The bit count is taken before this call because Add counts padding in m_total too. With 55
  // bytes waiting the marker reaches 56 and no zeros follow; with 56, zeros fill and hash this
  // block, then 56 more start another.
  Add(&marker, 1);
  while (m_used != 56) Add(&zero, 1);
  std::uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = std::uint8_t(bits >> (8 * (7 - i)));
  // These 8 bytes complete the block, so Add hashes it and m_state is final.
  Add(length, 8);
  TDigest digest;
  for (int i = 0; i < 32; ++i) digest[i] = std::uint8_t(m_state[i / 4] >> (8 * (3 - i % 4)));
  return digest;
}

std::string Sha256Hex(const std::uint8_t* data, std::size_t size) {
  TSha256 sha;
  sha.Add(data, size);
  std::string hex;
  char digits[3];
  for (std::uint8_t byte : sha.Finish()) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}
