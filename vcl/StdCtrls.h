#pragma once
// TLabel: one line (or wrapped lines) of text in a font. User-interface thread only.
#include "vcl/Controls.h"

namespace vcl {

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);

  // Transparent: only the glyphs are painted; otherwise the area is filled with Color first.
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool transparent);
  // AutoSize: the label takes the size of its text whenever the text or font changes (a
  // right-justified label keeps its right edge, the others their left edge; a wrapping
  // label keeps its width and fits its height).
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool autoSize);
  TAlignment Alignment() const { return m_alignment; }
  void SetAlignment(TAlignment alignment);
  bool WordWrap() const { return m_wordWrap; }
  void SetWordWrap(bool wrap);

 protected:
  void Paint(TCanvas& canvas) override;
  void TextChanged() override;

 private:
  void AdjustBounds();
  bool m_transparent = false;
  bool m_autoSize = true;
  TAlignment m_alignment = taLeftJustify;
  bool m_wordWrap = false;
};

}  // namespace vcl
