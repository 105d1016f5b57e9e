/*
 * Draws a caption and, while auto-size is on, keeps the control's bounds fitted to it. Changes of
 * text, wrapping and auto-size go through AdjustBounds, which measures with the font and wrapping
 * that Paint draws with. A change of alignment only repaints.
 */
#include "vcl/StdCtrls.h"
#include "vcl/gui/Native.h"

namespace vcl {

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  SetControlStyle(ControlStyle() | csOpaque);
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == m_transparent) return;
  m_transparent = transparent;
  // An opaque label fills its area; a transparent one lets what lies under it show.
  SetControlStyle(transparent ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
  Invalidate();
}

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize == m_autoSize) return;
  m_autoSize = autoSize;
  AdjustBounds();
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == m_alignment) return;
  m_alignment = alignment;
  Invalidate();
}

void TLabel::SetWordWrap(bool wrap) {
  if (wrap == m_wordWrap) return;
  m_wordWrap = wrap;
  AdjustBounds();
  // The lines may break differently even when the bounds stay as they were.
  Invalidate();
}

void TLabel::TextChanged() {
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!m_autoSize) return;
  // A wrap width of 0 measures the text as one line.
  TSize size = native::TextExtent(*Font(), Caption(), m_wordWrap ? Width() : 0);
  if (m_wordWrap) {
    SetBounds(Left(), Top(), Width(), size.cy);
    return;
  }
  // Keeps the right edge in place: at left 100 and width 65, a text 40 wide moves left to 125, and
  // the edge stays at 165.
  int left = m_alignment == taRightJustify ? Left() + Width() - size.cx : Left();
  SetBounds(left, Top(), size.cx, size.cy);
}

void TLabel::Paint(TCanvas& canvas) {
  if (!m_transparent && Color() != clNone) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
  }
  canvas.Font()->Assign(*Font());
  canvas.TextRect(ClientRect(), Caption(), m_alignment, m_wordWrap);
}

}  // namespace vcl
