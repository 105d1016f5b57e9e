#pragma once
// Colours, fonts, canvases and 24-bit bitmaps.
// User-interface thread only, except TBitmap pixel access (ScanLine), which any one thread
// may use on a bitmap that no other thread touches meanwhile.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Component.h"

namespace vcl {

// A colour as 0x00BBGGRR (red in the low byte), or one of the special values below.
using TColor = std::int32_t;
constexpr TColor ColorFromRGB(int r, int g, int b) {
  return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int ColorRed(TColor c) {
  return c & 0xFF;
}
constexpr int ColorGreen(TColor c) {
  return (c >> 8) & 0xFF;
}
constexpr int ColorBlue(TColor c) {
  return (c >> 16) & 0xFF;
}

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
// Button face and edges of the desktop's classic look, as fixed colours.
constexpr TColor clBtnFace = 0xF0F0F0, clBtnHighlight = 0xFFFFFF, clBtnShadow = 0xA0A0A0;
// "No colour": a brush or control colour that paints nothing.
constexpr TColor clNone = 0x1FFFFFFF;

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom are exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
// The common part of two rectangles; empty (IsEmpty) when they do not meet.
TRect Intersect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty rectangle adds nothing.
TRect Union(const TRect& a, const TRect& b);

// Font styles: a set of these bits.
enum : unsigned {
  fsBold = 1u << 0,
  fsItalic = 1u << 1,
  fsUnderline = 1u << 2,
  fsStrikeOut = 1u << 3
};
using TFontStyles = unsigned;

// A font. Height < 0 is the character height in pixels without internal leading (the em),
// Height > 0 the cell height including it. Its owner is told of every change.
class TFont : public TPersistent {
 public:
  explicit TFont(std::function<void()> changed = {});
  void Assign(const TFont& other);

  const std::string& Name() const { return m_name; }
  void SetName(const std::string& name);
  int Height() const { return m_height; }
  void SetHeight(int height);
  // Points at 96 pixels an inch: Size = -Height * 72 / 96.
  int Size() const;
  void SetSize(int points);
  TFontStyles Style() const { return m_style; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return m_color; }
  void SetColor(TColor color);

 private:
  void Changed();
  std::function<void()> m_changed;
  std::string m_name = "Tahoma";
  int m_height = -11;
  TFontStyles m_style = 0;
  TColor m_color = clBlack;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TPersistent {
 public:
  TColor Color() const { return m_color; }
  void SetColor(TColor color) { m_color = color; }
  TBrushStyle Style() const { return m_style; }
  void SetStyle(TBrushStyle style) { m_style = style; }

 private:
  TColor m_color = clWhite;
  TBrushStyle m_style = bsSolid;
};

// Raster operations of Draw and StretchDraw (the platform's values).
enum TCopyMode : std::uint32_t {
  cmBlackness = 0x00000042,
  cmSrcAnd = 0x008800C6,
  cmSrcCopy = 0x00CC0020,
  cmSrcPaint = 0x00EE0086,
  cmSrcInvert = 0x00660046,
  cmWhiteness = 0x00FF0062,
};

// Direct access to the pixels under a canvas: Bits is canvas pixel (0, 0), 3 bytes a pixel
// blue-green-red, rows Stride bytes apart, Width x Height of them writable. Bits is null when
// the canvas has no pixels now.
struct TPixelBuffer {
  std::uint8_t* Bits = nullptr;
  int Width = 0, Height = 0;
  std::ptrdiff_t Stride = 0;
};

class TGraphic;
namespace detail {
class CanvasTarget;
}

// Draws on a bitmap or on a control's area of its window. Everything drawn is clipped to
// ClipRect. Canvases are made by bitmaps and controls, never by the program.
class TCanvas : public TPersistent {
 public:
  explicit TCanvas(detail::CanvasTarget* target);  // library use only
  ~TCanvas() override;

  // Copies Graphic unscaled with its top-left corner at (X, Y), through CopyMode.
  void Draw(int X, int Y, const TGraphic* Graphic);
  // Scales Graphic over Rect, nearest neighbour: rows and columns are repeated or dropped,
  // never blended. An empty Rect draws nothing.
  void StretchDraw(const TRect& Rect, const TGraphic* Graphic);
  // Text in Font, its cell's top-left corner at (X, Y); the cell is filled with Brush's colour
  // first unless Brush's style is bsClear.
  void TextOut(int X, int Y, const std::string& Text);
  // Only the glyphs of Text, clipped to Rect, at its top, aligned between its sides; with
  // WordWrap broken into lines at Rect's width.
  void TextRect(const TRect& Rect, const std::string& Text, TAlignment Alignment = taLeftJustify,
                bool WordWrap = false);
  TSize TextExtent(const std::string& Text) const;
  int TextWidth(const std::string& Text) const { return TextExtent(Text).cx; }
  int TextHeight(const std::string& Text) const { return TextExtent(Text).cy; }
  // Fills Rect with Brush's colour (nothing for bsClear or clNone).
  void FillRect(const TRect& Rect);
  // Draws a one-pixel frame just inside Rect in Brush's colour.
  void FrameRect(const TRect& Rect);
  // One pixel; reading outside the canvas gives clNone, writing there does nothing.
  TColor Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, TColor Color);

  TCopyMode CopyMode() const { return m_copyMode; }
  void SetCopyMode(TCopyMode mode) { m_copyMode = mode; }
  TFont* Font() { return &m_font; }
  TBrush* Brush() { return &m_brush; }
  // The part of the canvas drawing reaches now, in canvas coordinates.
  TRect ClipRect() const;
  TPixelBuffer PixelBuffer() const;

  // A device-context-like number naming this canvas while it exists.
  std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(this); }
  // The live canvas with that Handle, or nullptr.
  static TCanvas* FromHandle(std::uintptr_t handle);

 private:
  void Changed(const TRect& rect);
  detail::CanvasTarget* m_target;
  TFont m_font;
  TBrush m_brush;
  TCopyMode m_copyMode = cmSrcCopy;
};

// A picture that can be drawn on a canvas.
class TGraphic : public TPersistent {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() == 0 || Height() == 0; }
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // Loading throws vcl::Exception ("Bitmap image is not valid") for a file or memory that is
  // not a picture this class reads, and leaves the graphic as it was.
  void LoadFromFile(const std::string& FileName);
  virtual void LoadFromStream(std::istream& Stream);
  virtual void LoadFromMemory(const void* Data, std::size_t Size) = 0;
  // Saving throws vcl::Exception when the file cannot be written.
  void SaveToFile(const std::string& FileName) const;
  virtual void SaveToStream(std::ostream& Stream) const = 0;

 protected:
  friend class TCanvas;
  // Paints the graphic over `dest` of `target` (see TPixelBuffer), clipped to `clip`
  // (target coordinates), nearest neighbour, through the raster operation `mode`.
  virtual void DrawInto(const TPixelBuffer& target, const TRect& dest, const TRect& clip,
                        TCopyMode mode) const = 0;
};

enum TPixelFormat { pfDevice, pf24bit };

// A device-independent bitmap: every pixel 3 bytes in the order blue, green, red; rows top to
// bottom, each starting on a 4-byte boundary. Reads and writes 24- and 32-bit uncompressed BMP
// files (32-bit ones lose their fourth byte).
class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  // Resizing keeps the pixels of the common top-left area; new pixels are black. Throws
  // vcl::Exception for a negative or too large size (over 32767 a side or 1 GiB).
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  // Every bitmap stores 24-bit pixels; the format is kept only to be read back.
  TPixelFormat PixelFormat() const { return m_format; }
  void SetPixelFormat(TPixelFormat format) { m_format = format; }

  // The first byte of row Row (0 = top). Throws vcl::Exception for a row outside the bitmap.
  std::uint8_t* ScanLine(int Row);
  const std::uint8_t* ScanLine(int Row) const;
  // Bytes from one row to the next.
  std::ptrdiff_t Stride() const { return m_stride; }

  TCanvas* Canvas() { return m_canvas.get(); }
  // A number naming this bitmap while it exists.
  std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(this); }

  void Assign(const TBitmap& other);
  std::unique_ptr<TGraphic> Clone() const override;
  using TGraphic::LoadFromStream;
  void LoadFromMemory(const void* Data, std::size_t Size) override;
  void SaveToStream(std::ostream& Stream) const override;
  // A complete 24-bit BMP file.
  std::vector<std::uint8_t> SaveToMemory() const;

 protected:
  void DrawInto(const TPixelBuffer& target, const TRect& dest, const TRect& clip,
                TCopyMode mode) const override;

 private:
  class Target;
  int m_width = 0, m_height = 0;
  std::ptrdiff_t m_stride = 0;
  std::vector<std::uint8_t> m_pixels;
  TPixelFormat m_format = pfDevice;
  std::unique_ptr<Target> m_target;
  std::unique_ptr<TCanvas> m_canvas;
};

// Holds one graphic (a copy of what it is given). Its owner is told of every change.
class TPicture : public TPersistent {
 public:
  explicit TPicture(std::function<void()> changed = {});
  ~TPicture() override;

  // The graphic held, or nullptr.
  TGraphic* Graphic() const { return m_graphic.get(); }
  // Holds a copy of `graphic`; nullptr empties the picture.
  void SetGraphic(const TGraphic* graphic);
  // The graphic as a bitmap; an empty picture gets a new empty bitmap first.
  TBitmap* Bitmap();
  int Width() const { return m_graphic ? m_graphic->Width() : 0; }
  int Height() const { return m_graphic ? m_graphic->Height() : 0; }
  // Loads a BMP file or memory image into a new bitmap; throws like TGraphic's loaders.
  void LoadFromFile(const std::string& FileName);
  void LoadFromMemory(const void* Data, std::size_t Size);

 private:
  void Changed();
  std::function<void()> m_changed;
  std::unique_ptr<TGraphic> m_graphic;
};

}  // namespace vcl
