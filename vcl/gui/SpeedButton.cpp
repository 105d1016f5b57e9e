/*
 * Paints a button in layers, face, edge and caption, and shows it pressed only while the pointer
 * is over it.
 */
#include "vcl/Buttons.h"

namespace vcl {
namespace {

// A one-pixel edge: `light` on the top and left, `dark` on the bottom and right.
void Edge(TCanvas& canvas, const TRect& r, TColor light, TColor dark) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(light);
  canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 1});
  canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
  // Drawn second, so the dark colour takes the top right and bottom left corners.
  canvas.Brush()->SetColor(dark);
  canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
  canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
}

}  // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetFlat(bool flat) {
  if (flat == m_flat) return;
  m_flat = flat;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool transparent) {
  if (transparent == m_transparent) return;
  m_transparent = transparent;
  Invalidate();
}

void TSpeedButton::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  const bool down = Pressed() && MouseInControl();
  // The face is left out only when the button is both flat and transparent.
  if (!m_flat || !m_transparent) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(r);
  }
  // Swapped colours make the edge look sunken. A flat button with the pointer elsewhere gets no
  // edge.
  if (down)
    Edge(canvas, r, clBtnShadow, clBtnHighlight);
  else if (!m_flat || MouseInControl())
    Edge(canvas, r, clBtnHighlight, clBtnShadow);
  canvas.Font()->Assign(*Font());
  const int shift = down ? 1 : 0;
  // With height 22 and text 13 high, top is (22 - 13) / 2 = 4, or 5 when pressed, so the caption
  // moves with the edge.
  const int top = (Height() - canvas.TextHeight(Caption())) / 2 + shift;
  canvas.TextRect({r.Left + shift, top, r.Right + shift, r.Bottom}, Caption(), taCenter, false);
}

}  // namespace vcl
