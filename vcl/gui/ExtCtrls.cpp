/*
 * Implements two graphic controls, one painted by its OnPaint handler and one that shows a
 * picture. The picture reports changes through a callback to PictureChanged, which may fit the
 * control to it and then requests painting.
 */
#include "vcl/ExtCtrls.h"

#include "vcl/Forms.h"

namespace vcl {

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint(TCanvas&) {
  Application->Dispatch(OnPaint, this);
}

TImage::TImage(TComponent* AOwner)
    : TGraphicControl(AOwner), m_picture(std::make_unique<TPicture>([this] { PictureChanged(); })) {
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::SetAutoSize(bool autoSize) {
  if (autoSize == m_autoSize) return;
  m_autoSize = autoSize;
  PictureChanged();
}

void TImage::PictureChanged() {
  if (m_autoSize && m_picture->Graphic() && !m_picture->Graphic()->Empty())
    SetBounds(Left(), Top(), m_picture->Width(), m_picture->Height());
  // Needed even after SetBounds, which requests no painting when the new picture has the old size.
  Invalidate();
}

void TImage::Paint(TCanvas& canvas) {
  if (m_picture->Graphic()) canvas.Draw(0, 0, m_picture->Graphic());
}

}  // namespace vcl
