// Text measuring and drawing with GDI, into 24-bit blue-green-red images.
// [X] fonts by name (the system's Tahoma), pixel height (negative: em; positive: cell),
//     bold/italic/underline/strike, made once and kept
// [X] cells as GDI makes them (tmAscent + tmDescent): a 12 px Tahoma line is 14 px high with
//     its baseline at 12, the cells of the Linux backend
// [X] one line or word-wrapped (DrawTextW), left/right/centre, clipped; greyscale smoothing
//     (no ClearType colour fringes over a layered window's see-through pixels)
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "vcl/gui/Native.h"
#include "vcl/win32/Win32Backend.h"

namespace vcl::win32 {
namespace {

HFONT FontOf(const TFont& f) {
  static std::map<std::tuple<std::string, int, int>, HFONT> cache;
  const auto key = std::make_tuple(f.Name(), f.Height(), int(f.Style()));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const int height = f.Height() == 0 ? -13 : f.Height();
  HFONT font = CreateFontW(
      height, 0, 0, 0, (f.Style() & fsBold) ? FW_BOLD : FW_NORMAL,
      (f.Style() & fsItalic) ? TRUE : FALSE, (f.Style() & fsUnderline) ? TRUE : FALSE,
      (f.Style() & fsStrikeOut) ? TRUE : FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
      ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(f.Name()).c_str());
  cache.emplace(key, font);
  return font;
}

// A memory device context with a font selected; released with the object.
class TextDC {
 public:
  explicit TextDC(const TFont& font) : m_dc(CreateCompatibleDC(nullptr)) {
    m_old = SelectObject(m_dc, FontOf(font));
  }
  ~TextDC() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
  }
  TextDC(const TextDC&) = delete;
  TextDC& operator=(const TextDC&) = delete;
  HDC get() const { return m_dc; }

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

int LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return tm.tmAscent + tm.tmDescent;
}

}  // namespace
}  // namespace vcl::win32

namespace vcl::native {

using namespace vcl::win32;

TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth) {
  TextDC dc(font);
  const std::wstring s = Widen(text);
  const int line = LineHeight(dc.get());
  if (wrapWidth > 0) {
    RECT r{0, 0, wrapWidth, 0};
    DrawTextW(dc.get(), s.c_str(), int(s.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
    const int lines = std::max(1, (int(r.bottom - r.top) + line / 2) / std::max(1, line));
    return {wrapWidth, lines * line};
  }
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc.get(), s.c_str(), int(s.size()), &size);
  return {int(size.cx), line};
}

void DrawText(const Surface& target, const TRect& box, const TFont& font, const std::string& text,
              TAlignment alignment, bool wrap) {
  if (text.empty() || font.Color() == clNone || !target.bits) return;
  const TRect clip = Intersect(box, target.clip);
  if (clip.IsEmpty()) return;
  TextDC dc(font);
  // GDI draws into a 32-bit section that holds the clipped part of the image.
  const int w = clip.Width(), h = clip.Height();
  BITMAPINFO info = TopDownBitmapInfo(w, h, 32);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return;
  HGDIOBJ oldBitmap = SelectObject(dc.get(), section);
  auto* pixels = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = target.bits + (clip.Top + y) * target.stride + clip.Left * 3;
    std::uint8_t* dst = pixels + std::ptrdiff_t(y) * w * 4;
    for (int x = 0; x < w; ++x, src += 3, dst += 4) {
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 0;
    }
  }
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(),
               RGB(ColorRed(font.Color()), ColorGreen(font.Color()), ColorBlue(font.Color())));
  const std::wstring s = Widen(text);
  // Box coordinates relative to the section.
  RECT r{box.Left - clip.Left, box.Top - clip.Top, box.Right - clip.Left, box.Bottom - clip.Top};
  if (wrap) {
    UINT align = alignment == taRightJustify ? DT_RIGHT
                 : alignment == taCenter     ? DT_CENTER
                                             : DT_LEFT;
    DrawTextW(dc.get(), s.c_str(), int(s.size()), &r, DT_WORDBREAK | DT_NOPREFIX | DT_TOP | align);
  } else {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc.get(), s.c_str(), int(s.size()), &size);
    int x = r.left;
    if (alignment == taRightJustify) x = r.right - size.cx;
    if (alignment == taCenter) x = r.left + (box.Width() - size.cx) / 2;
    SetTextAlign(dc.get(), TA_TOP | TA_LEFT | TA_NOUPDATECP);
    ExtTextOutW(dc.get(), x, r.top, ETO_CLIPPED, &r, s.c_str(), UINT(s.size()), nullptr);
  }
  GdiFlush();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* dst = target.bits + (clip.Top + y) * target.stride + clip.Left * 3;
    const std::uint8_t* src = pixels + std::ptrdiff_t(y) * w * 4;
    for (int x = 0; x < w; ++x, src += 4, dst += 3) {
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
    }
  }
  SelectObject(dc.get(), oldBitmap);
  DeleteObject(section);
}

}  // namespace vcl::native
