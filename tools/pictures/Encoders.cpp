/*
 * Serialises a picture into the bytes of a BMP or PNG file, and wraps finished PNG bytes in an
 * icon container. The encoders append to a growing byte vector, so the order of the calls is the
 * layout of the file. BMP, ICO and the deflate block lengths are little-endian, while PNG chunk
 * fields and the zlib checksum are big-endian, which is why both kinds of writer exist.
 */
#include "tools/pictures/Encoders.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pictures {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}
void Put32BigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xff);
}

// The table holds the remainder of each byte value for the bit-reflected polynomial and is built
// once, on the first call. The register starts with all bits set and is inverted at the end, as
// PNG requires.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    // Reducing after every byte keeps both sums below 65521, so neither overflows and each fits
    // its 16-bit half of the result.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& body) {
  Put32BigEndian(out, static_cast<std::uint32_t>(body.size()));
  // An offset rather than a pointer, because the inserts may reallocate the buffer. The CRC covers
  // type and body but not the length, which counts the body alone.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32BigEndian(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const Image& image) {
  // Rounds the row up to a multiple of 4: width 269 gives 807 bytes, (807 + 3) & ~3 = 808, so one
  // padding byte follows each row.
  const std::uint32_t rowBytes = (3 * image.Width + 3) & ~3u;
  const std::uint32_t dataBytes = rowBytes * image.Height;
  std::vector<std::uint8_t> out;
  out.reserve(54 + dataBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + dataBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, image.Width);
  Put32(out, image.Height);  // positive: bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, dataBytes);
  Put32(out, 2835);  // 72 dots an inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.Height - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width; ++x) {
      const Rgba& p = image.At(x, y);
      out.push_back(p.B);
      out.push_back(p.G);
      out.push_back(p.R);
    }
    out.resize(out.size() + (rowBytes - 3 * image.Width), 0);
  }
  return out;
}

std::vector<std::uint8_t> EncodePngRgba(const Image& image) {
  std::vector<std::uint8_t> raw;  // filter byte 0, then the row
  for (int y = 0; y < image.Height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < image.Width; ++x) {
      const Rgba& p = image.At(x, y);
      raw.insert(raw.end(), {p.R, p.G, p.B, p.A});
    }
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  std::size_t done = 0;
  // A stored block holds at most 65535 bytes. A 256 x 256 picture has 256 * 1025 = 262400 raw
  // bytes, giving four full blocks and a last one of 260. Testing at the end of the loop writes a
  // final block even for empty data.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - done, 65535);
    zlib.push_back(done + n == raw.size() ? 1 : 0);  // final flag, stored block
    Put16(zlib, static_cast<std::uint32_t>(n));
    // The length is repeated as its one's complement, which decoders check.
    Put16(zlib, static_cast<std::uint32_t>(~n & 0xffff));
    zlib.insert(zlib.end(), raw.begin() + done, raw.begin() + done + n);
    done += n;
  } while (done < raw.size());
  // Computed over the raw rows with their filter bytes, not over the block headers.
  Put32BigEndian(zlib, Adler32(raw));

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  Put32BigEndian(header, image.Width);
  Put32BigEndian(header, image.Height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", zlib);
  PutChunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> EncodeIcoWithPng(const std::vector<std::uint8_t>& png, int width,
                                           int height) {
  std::vector<std::uint8_t> ico;
  auto u16 = [&](unsigned v) {
    ico.push_back(std::uint8_t(v));
    ico.push_back(std::uint8_t(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u16(0);                                                 // reserved
  u16(1);                                                 // an icon
  u16(1);                                                 // one picture
  ico.push_back(std::uint8_t(width >= 256 ? 0 : width));  // 0 stands for 256
  ico.push_back(std::uint8_t(height >= 256 ? 0 : height));
  ico.push_back(0);  // no palette
  ico.push_back(0);  // reserved
  u16(1);            // colour planes
  u16(32);           // bits a pixel
  u32(std::uint32_t(png.size()));
  u32(6 + 16);  // the picture follows the one directory entry
  ico.insert(ico.end(), png.begin(), png.end());
  return ico;
}

}  // namespace pictures
