/*
 * Stores pixels as three bytes each in rows running from the top down, and draws them stretched
 * and clipped into other pixel buffers. SetSize and Assign replace the buffer together with its
 * width, height and stride, which must always agree. The canvas reaches the pixels through Target,
 * which looks up the current buffer at each Surface call, so it follows a resize.
 */
#include <algorithm>
#include <cstring>

#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "vcl/gui/CanvasTarget.h"

namespace vcl {
namespace {

constexpr int kMaxSide = 32767;
constexpr std::int64_t kMaxBytes = std::int64_t(1) << 30;

std::ptrdiff_t StrideFor(int width) {
  // Rounds a row up to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16, width 4 needs 12
  // and gets 12.
  return (std::ptrdiff_t(width) * 3 + 3) & ~std::ptrdiff_t(3);
}

// Nearest source index for destination index i of n, over a source of m: the source cell
// under the destination cell's centre. Repeats or drops whole rows and columns.
inline int Nearest(int i, int n, int m) {
  // Doubling keeps the half-cell offset in whole numbers. Stretching 2 cells to 4 picks 0, 0, 1,
  // 1; shrinking 4 to 2 picks 1 and 3. For i from 0 to n - 1 the result stays below m.
  return int((std::int64_t(2 * i + 1) * m) / (2 * n));
}

inline std::uint8_t Rop(TCopyMode mode, std::uint8_t d, std::uint8_t s) {
  switch (mode) {
    case cmBlackness:
      return 0;
    case cmWhiteness:
      return 255;
    case cmSrcAnd:
      return d & s;
    case cmSrcPaint:
      return d | s;
    case cmSrcInvert:
      return d ^ s;
    case cmSrcCopy:
      break;
  }
  return s;
}

}  // namespace

class TBitmap::Target : public detail::CanvasTarget {
 public:
  explicit Target(TBitmap& bitmap) : m_bitmap(bitmap) {}
  bool Surface(native::Surface& s, int& originX, int& originY) override {
    if (m_bitmap.Empty()) return false;
    s.bits = m_bitmap.m_pixels.data();
    s.width = m_bitmap.m_width;
    s.height = m_bitmap.m_height;
    s.stride = m_bitmap.m_stride;
    s.clip = Rect(0, 0, s.width, s.height);
    originX = originY = 0;
    return true;
  }

 private:
  TBitmap& m_bitmap;
};

TBitmap::TBitmap()
    : m_target(std::make_unique<Target>(*this)),
      m_canvas(std::make_unique<TCanvas>(m_target.get())) {}

TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) {
  SetSize(width, m_height);
}
void TBitmap::SetHeight(int height) {
  SetSize(m_width, height);
}

void TBitmap::SetSize(int width, int height) {
  // The checks precede every change, so a refused size leaves the bitmap as it was. Both limits
  // matter: 32767 x 32767 passes the side limit, but its rows of 98304 bytes add up to about 3.2
  // billion, above kMaxBytes.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
      StrideFor(width) * std::int64_t(height) > kMaxBytes)
    throw Exception("Invalid bitmap size " + std::to_string(width) + " x " +
                    std::to_string(height));
  if (width == m_width && height == m_height) return;
  std::ptrdiff_t stride = StrideFor(width);
  std::vector<std::uint8_t> pixels(std::size_t(stride * height), 0);
  // The overlapping top left part survives and new area is zero. Rows are copied singly because
  // the old and new strides may differ. Pointers obtained from ScanLine before a resize are
  // invalid after it.
  int rows = std::min(height, m_height);
  std::size_t bytes = std::size_t(std::min(width, m_width)) * 3;
  for (int y = 0; y < rows; ++y)
    std::memcpy(pixels.data() + y * stride, m_pixels.data() + y * m_stride, bytes);
  m_pixels.swap(pixels);
  m_width = width;
  m_height = height;
  m_stride = stride;
}

std::uint8_t* TBitmap::ScanLine(int Row) {
  return const_cast<std::uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(Row));
}

const std::uint8_t* TBitmap::ScanLine(int Row) const {
  if (Row < 0 || Row >= m_height)
    throw Exception("Scan line index out of range: " + std::to_string(Row));
  return m_pixels.data() + Row * m_stride;
}

void TBitmap::Assign(const TBitmap& other) {
  if (&other == this) return;
  m_pixels = other.m_pixels;
  m_width = other.m_width;
  m_height = other.m_height;
  m_stride = other.m_stride;
  m_format = other.m_format;
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(*this);
  return copy;
}

void TBitmap::DrawInto(const TPixelBuffer& target, const TRect& dest, const TRect& clip,
                       TCopyMode mode) const {
  if (Empty() || dest.IsEmpty() || !target.Bits) return;
  // Clipping limits only what is written; source positions are still measured from dest, so the
  // picture does not shift. With dest.Left at -10 and area.Left at 0, drawing starts at
  // destination column 10 of the picture.
  TRect area = Intersect(Intersect(dest, clip), Rect(0, 0, target.Width, target.Height));
  if (area.IsEmpty()) return;
  // Drawing a bitmap onto its own canvas reads from a copy.
  TBitmap copy;
  const TBitmap* src = this;
  // Without the copy, rows already overwritten could be read again as source.
  if (target.Bits == m_pixels.data()) {
    copy.Assign(*this);
    src = &copy;
  }
  const int dw = dest.Width(), dh = dest.Height();
  const bool sameWidth = dw == m_width;
  for (int y = area.Top; y < area.Bottom; ++y) {
    const std::uint8_t* srow =
        src->m_pixels.data() + Nearest(y - dest.Top, dh, m_height) * m_stride;
    std::uint8_t* drow = target.Bits + y * target.Stride;
    // At equal width Nearest returns its own index, so a plain copy can move the whole row at
    // once, even when the height is stretched. The other modes need the destination's bytes and
    // take the loop below.
    if (sameWidth && mode == cmSrcCopy) {
      std::memcpy(drow + area.Left * 3, srow + (area.Left - dest.Left) * 3,
                  std::size_t(area.Width()) * 3);
      continue;
    }
    for (int x = area.Left; x < area.Right; ++x) {
      const std::uint8_t* s = srow + Nearest(x - dest.Left, dw, m_width) * 3;
      std::uint8_t* d = drow + x * 3;
      d[0] = Rop(mode, d[0], s[0]);
      d[1] = Rop(mode, d[1], s[1]);
      d[2] = Rop(mode, d[2], s[2]);
    }
  }
}

}  // namespace vcl
