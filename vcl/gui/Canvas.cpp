/*
 * Draws by writing straight into 24-bit pixels borrowed from the canvas's target. Each drawing
 * call asks the target afresh for a surface, an origin and a clip, shifts its canvas coordinates
 * by the origin, draws inside the clip and reports the clipped area through Changed. When the
 * target has no surface, drawing does nothing and the pixel and clip queries return clNone or an
 * empty value. Constructor and destructor keep a set of live canvases, which FromHandle searches.
 */
#include <unordered_set>

#include "vcl/Graphics.h"
#include "vcl/gui/CanvasTarget.h"
#include "vcl/gui/Native.h"

namespace vcl {
namespace {

// A local static is built on first use, so canvases created during static initialization find it
// ready. No lock guards it: canvases must be created, destroyed and looked up on one thread.
std::unordered_set<const TCanvas*>& LiveCanvases() {
  static std::unordered_set<const TCanvas*> live;
  return live;
}

TRect Translate(const TRect& r, int dx, int dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Right and bottom edges are exclusive. Cutting to the clip first is what keeps the writes inside
// the image, so the clip itself must never reach beyond the surface. Bytes go blue, green, red.
void Fill(const native::Surface& s, const TRect& area, TColor color) {
  TRect r = Intersect(area, s.clip);
  if (r.IsEmpty()) return;
  const std::uint8_t b = std::uint8_t(ColorBlue(color)), g = std::uint8_t(ColorGreen(color)),
                     red = std::uint8_t(ColorRed(color));
  for (int y = r.Top; y < r.Bottom; ++y) {
    std::uint8_t* p = s.bits + y * s.stride + r.Left * 3;
    for (int x = r.Left; x < r.Right; ++x, p += 3) {
      p[0] = b;
      p[1] = g;
      p[2] = red;
    }
  }
}

}  // namespace

TCanvas::TCanvas(detail::CanvasTarget* target) : m_target(target) {
  LiveCanvases().insert(this);
}

TCanvas::~TCanvas() {
  LiveCanvases().erase(this);
}

// The handle is only compared with known addresses before it is used, so zero or the address of a
// destroyed canvas gives null instead of being dereferenced.
TCanvas* TCanvas::FromHandle(std::uintptr_t handle) {
  auto* canvas = reinterpret_cast<const TCanvas*>(handle);
  return LiveCanvases().count(canvas) ? const_cast<TCanvas*>(canvas) : nullptr;
}

void TCanvas::Draw(int X, int Y, const TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& Rect, const TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty() || Rect.IsEmpty()) return;
  native::Surface s;
  int ox = 0, oy = 0;
  if (!m_target->Surface(s, ox, oy)) return;
  TRect dest = Translate(Rect, ox, oy);
  Graphic->DrawInto(TPixelBuffer{s.bits, s.width, s.height, s.stride}, dest, s.clip, m_copyMode);
  Changed(Intersect(dest, s.clip));
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  native::Surface s;
  int ox = 0, oy = 0;
  if (!m_target->Surface(s, ox, oy)) return;
  TSize size = native::TextExtent(m_font, Text, 0);
  TRect box = Bounds(X + ox, Y + oy, size.cx, size.cy);
  // A clear brush or clNone leaves the existing pixels behind the text.
  if (m_brush.Style() != bsClear && m_brush.Color() != clNone) Fill(s, box, m_brush.Color());
  native::DrawText(s, box, m_font, Text, taLeftJustify, false);
  Changed(Intersect(box, s.clip));
}

// Unlike TextOut, this paints no background, and the given rectangle rather than the measured text
// is the layout box.
void TCanvas::TextRect(const TRect& Rect, const std::string& Text, TAlignment Alignment,
                       bool WordWrap) {
  native::Surface s;
  int ox = 0, oy = 0;
  if (Rect.IsEmpty() || !m_target->Surface(s, ox, oy)) return;
  TRect box = Translate(Rect, ox, oy);
  native::DrawText(s, box, m_font, Text, Alignment, WordWrap);
  Changed(Intersect(box, s.clip));
}

TSize TCanvas::TextExtent(const std::string& Text) const {
  return native::TextExtent(m_font, Text, 0);
}

void TCanvas::FillRect(const TRect& Rect) {
  if (m_brush.Style() == bsClear || m_brush.Color() == clNone) return;
  native::Surface s;
  int ox = 0, oy = 0;
  if (!m_target->Surface(s, ox, oy)) return;
  TRect r = Translate(Rect, ox, oy);
  Fill(s, r, m_brush.Color());
  Changed(Intersect(r, s.clip));
}

// The frame is one pixel wide and lies inside Rect: for (0, 0, 10, 5) it covers rows 0 and 4 and
// columns 0 and 9. Corners are filled twice, with the same color.
void TCanvas::FrameRect(const TRect& Rect) {
  if (Rect.IsEmpty() || m_brush.Style() == bsClear || m_brush.Color() == clNone) return;
  native::Surface s;
  int ox = 0, oy = 0;
  if (!m_target->Surface(s, ox, oy)) return;
  TRect r = Translate(Rect, ox, oy);
  TColor c = m_brush.Color();
  Fill(s, {r.Left, r.Top, r.Right, r.Top + 1}, c);
  Fill(s, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, c);
  Fill(s, {r.Left, r.Top, r.Left + 1, r.Bottom}, c);
  Fill(s, {r.Right - 1, r.Top, r.Right, r.Bottom}, c);
  Changed(Intersect(r, s.clip));
}

TColor TCanvas::Pixel(int X, int Y) const {
  native::Surface s;
  int ox = 0, oy = 0;
  if (!m_target->Surface(s, ox, oy) || !s.clip.Contains(X + ox, Y + oy)) return clNone;
  // With the origin at (10, 20), canvas pixel (2, 3) is read from image row 23 at byte 12 * 3 =
  // 36.
  const std::uint8_t* p = s.bits + (Y + oy) * s.stride + (X + ox) * 3;
  return ColorFromRGB(p[2], p[1], p[0]);
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  native::Surface s;
  int ox = 0, oy = 0;
  if (!m_target->Surface(s, ox, oy) || !s.clip.Contains(X + ox, Y + oy)) return;
  TRect r = Bounds(X + ox, Y + oy, 1, 1);
  Fill(s, r, Color);
  Changed(r);
}

TRect TCanvas::ClipRect() const {
  native::Surface s;
  int ox = 0, oy = 0;
  if (!m_target->Surface(s, ox, oy)) return {};
  return Translate(s.clip, -ox, -oy);
}

TPixelBuffer TCanvas::PixelBuffer() const {
  native::Surface s;
  int ox = 0, oy = 0;
  // The view starts at canvas (0, 0), so that point must lie inside the clip; a control whose
  // corner is outside its form gets an empty buffer.
  if (!m_target->Surface(s, ox, oy) || !s.clip.Contains(ox, oy)) return {};
  // The size runs from the origin to the clip's far edges, but the stride stays that of the whole
  // image, so callers must step rows by it. Writes made through the buffer are not reported to
  // Changed.
  return {s.bits + oy * s.stride + ox * 3, s.clip.Right - ox, s.clip.Bottom - oy, s.stride};
}

void TCanvas::Changed(const TRect& rect) {
  if (!rect.IsEmpty()) m_target->Changed(rect);
}

}  // namespace vcl
