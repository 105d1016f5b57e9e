// Reading and writing Windows BMP files: 24-bit and 32-bit uncompressed pictures.
#include <fstream>
#include <iterator>
#include <sstream>

#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace vcl {
namespace {

// Converts between BMP bytes and a bitmap's own pixel rows. The file and stream routines all end
// in the memory ones: LoadFromFile passes its stream to LoadFromStream, which reads it to the end
// and calls LoadFromMemory, while SaveToFile calls SaveToStream, which writes what SaveToMemory
// built. LoadFromMemory checks the header fields it relies on and the pixel data's extent before
// it copies a pixel, and fills a separate bitmap, so a rejected picture leaves the target as it
// was. Failures are reported as exceptions.
constexpr std::size_t kFileHeader = 14, kInfoHeader = 40;

// Joins the bytes lowest first, so it works at unaligned offsets and on a host of either byte
// order: 36 00 00 00 (hex) gives 54. The caller must have checked that four bytes are there.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

[[noreturn]] void Invalid() {
  throw Exception("Bitmap image is not valid");
}

}  // namespace

void TBitmap::LoadFromMemory(const void* Data, std::size_t Size) {
  const auto* p = static_cast<const std::uint8_t*>(Data);
  if (!p || Size < kFileHeader + kInfoHeader || p[0] != 'B' || p[1] != 'M') Invalid();
  const std::uint32_t offBits = U32(p + 10), headerSize = U32(p + 14);
  if (headerSize < kInfoHeader || kFileHeader + headerSize > Size) Invalid();
  const std::int32_t width = std::int32_t(U32(p + 18)), rawHeight = std::int32_t(U32(p + 22));
  const unsigned planes = U16(p + 26), bits = U16(p + 28);
  const std::uint32_t compression = U32(p + 30);
  if (planes != 1 || (bits != 24 && bits != 32)) Invalid();
  if (compression == 3 && bits == 32) {
    // Bit fields are accepted only in the plain blue-green-red-unused layout.
    std::size_t masks = kFileHeader + (headerSize >= 52 ? kInfoHeader : headerSize);
    // With a 40-byte header the masks follow it, at 14 + 40 = 54; a header of 52 bytes or more
    // holds them itself, at that same offset.
    if (masks + 12 > Size || U32(p + masks) != 0x00FF0000 || U32(p + masks + 4) != 0x0000FF00 ||
        U32(p + masks + 8) != 0x000000FF)
      Invalid();
  } else if (compression != 0) {
    Invalid();
  }
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) Invalid();
  const bool bottomUp = rawHeight > 0;
  const std::int64_t height = bottomUp ? rawHeight : -std::int64_t(rawHeight);
  // Even within this limit a 32-bit picture can reach 131068 * 32767 bytes, over four billion, so
  // the size check below is done in 64 bits.
  if (width > 32767 || height > 32767) Invalid();
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16
  // bytes, one of them padding.
  const std::int64_t rowBytes = ((std::int64_t(width) * bits + 31) / 32) * 4;
  if (offBits < kFileHeader + kInfoHeader ||
      std::int64_t(offBits) + rowBytes * height > std::int64_t(Size))
    Invalid();

  TBitmap loaded;
  loaded.SetSize(width, int(height));
  const int step = int(bits / 8);
  for (int y = 0; y < int(height); ++y) {
    // A positive height means the bottom row is stored first: with height 3, row 0 of the picture
    // is read from stored row 2.
    const std::uint8_t* src = p + offBits + (bottomUp ? height - 1 - y : y) * rowBytes;
    std::uint8_t* dst = loaded.ScanLine(y);
    for (int x = 0; x < width; ++x, src += step, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  loaded.m_format = pf24bit;
  Assign(loaded);
}

std::vector<std::uint8_t> TBitmap::SaveToMemory() const {
  // Rows are written as they lie in memory, padding included, so m_stride must equal the padded
  // row length that LoadFromMemory computes.
  const std::uint32_t rowBytes = std::uint32_t(m_stride);
  const std::uint32_t imageBytes = rowBytes * std::uint32_t(m_height);
  std::vector<std::uint8_t> out;
  out.reserve(kFileHeader + kInfoHeader + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, std::uint32_t(kFileHeader + kInfoHeader + imageBytes));
  Put32(out, 0);
  Put32(out, kFileHeader + kInfoHeader);
  Put32(out, kInfoHeader);
  Put32(out, std::uint32_t(m_width));
  Put32(out, std::uint32_t(m_height));  // bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);  // 72 dots an inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // Runs from the last row to the first to match the positive height in the header. A bitmap
  // without rows yields just the 54 header bytes.
  for (int y = m_height - 1; y >= 0; --y) {
    const std::uint8_t* row = m_pixels.data() + y * m_stride;
    out.insert(out.end(), row, row + rowBytes);
  }
  return out;
}

void TBitmap::SaveToStream(std::ostream& Stream) const {
  std::vector<std::uint8_t> bytes = SaveToMemory();
  Stream.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!Stream) throw Exception("Stream write error");
}

void TGraphic::LoadFromStream(std::istream& Stream) {
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(Stream),
                                  std::istreambuf_iterator<char>()};
  LoadFromMemory(bytes.data(), bytes.size());
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + FileName + "\"");
  LoadFromStream(in);
}

void TGraphic::SaveToFile(const std::string& FileName) const {
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) throw Exception("Cannot create file \"" + FileName + "\"");
  SaveToStream(out);
  // Closing flushes what is still buffered, so the stream is tested once more afterwards; a disk
  // that fills up may show only here.
  out.close();
  if (!out) throw Exception("Cannot write file \"" + FileName + "\"");
}

}  // namespace vcl
