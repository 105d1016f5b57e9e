#pragma once
// TSpeedButton: a small button drawn by its form. User-interface thread only.
#include "vcl/Controls.h"

namespace vcl {

// Shows its caption centred in its font. A flat button shows no face and no edge until the
// pointer is over it (a raised edge), and a sunken edge while pressed; the caption moves one
// pixel down and right while pressed. With ShowHint its Hint shows as a tooltip.
class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);

  bool Flat() const { return m_flat; }
  void SetFlat(bool flat);
  // A flat transparent button paints no face (the form shows through).
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool transparent);

 protected:
  void Paint(TCanvas& canvas) override;
  void MouseEntered() override { Invalidate(); }
  void MouseLeft() override { Invalidate(); }
  void PressedChanged(bool) override { Invalidate(); }

 private:
  bool m_flat = false;
  bool m_transparent = true;
};

}  // namespace vcl
