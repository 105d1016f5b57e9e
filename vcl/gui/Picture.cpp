/*
 * Owns at most one graphic and calls the change callback each time it is replaced.
 */
#include "vcl/Graphics.h"

namespace vcl {

TPicture::TPicture(std::function<void()> changed) : m_changed(std::move(changed)) {}

TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* graphic) {
  if (graphic == m_graphic.get()) return;
  // Keeps a clone, so the caller still owns what it passed.
  m_graphic = graphic ? graphic->Clone() : nullptr;
  Changed();
}

// Replaces a missing graphic, or one that is not a bitmap, with an empty bitmap, so even this
// getter can fire the callback.
TBitmap* TPicture::Bitmap() {
  auto* bitmap = dynamic_cast<TBitmap*>(m_graphic.get());
  if (!bitmap) {
    m_graphic = std::make_unique<TBitmap>();
    bitmap = static_cast<TBitmap*>(m_graphic.get());
    Changed();
  }
  return bitmap;
}

void TPicture::LoadFromFile(const std::string& FileName) {
  auto bitmap = std::make_unique<TBitmap>();
  // If loading throws, the old graphic is still in place.
  bitmap->LoadFromFile(FileName);
  m_graphic = std::move(bitmap);
  Changed();
}

void TPicture::LoadFromMemory(const void* Data, std::size_t Size) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromMemory(Data, Size);
  m_graphic = std::move(bitmap);
  Changed();
}

void TPicture::Changed() {
  if (m_changed) m_changed();
}

}  // namespace vcl
