/*
 * Stores small pictures as row-by-row arrays of colours in which clNone marks a see-through pixel,
 * cuts them out of bitmaps, and copies them from a list into an icon. Both kinds of holder report
 * changes: an icon through the callback given at construction, a list through the links registered
 * with it. A list and its links point at each other, so whichever is destroyed first detaches
 * itself from the other.
 */
#include "vcl/ImgList.h"

#include <algorithm>
#include <utility>

#include "vcl/SysUtils.h"

namespace vcl {
namespace {

constexpr int kMaxIconSide = 256;

// Zero passes, so an empty size is valid; 256 passes and 257 throws. Callers check before they
// change anything, so a refused size leaves the old pictures intact.
void CheckIconSize(int width, int height) {
  if (width < 0 || height < 0 || width > kMaxIconSide || height > kMaxIconSide)
    throw Exception("Invalid image size");
}

// Columns [left, left + width) of every row of `image`, with `transparentColor` see-through.
std::vector<TColor> MaskedPixels(const TBitmap& image, int left, int width,
                                 TColor transparentColor) {
  std::vector<TColor> pixels;
  pixels.reserve(std::size_t(width) * std::size_t(image.Height()));
  for (int y = 0; y < image.Height(); ++y) {
    // Three bytes a pixel, blue first: with left = 16 a row starts at byte 48.
    const std::uint8_t* p = image.ScanLine(y) + 3 * left;
    for (int x = 0; x < width; ++x, p += 3) {
      const TColor c = ColorFromRGB(p[2], p[1], p[0]);
      pixels.push_back(c == transparentColor ? clNone : c);
    }
  }
  return pixels;
}

}  // namespace

TIcon::TIcon(std::function<void()> changed) : m_changed(std::move(changed)) {}

void TIcon::Assign(const TIcon& other) {
  // Without this, assigning an icon to itself would report a change that did not happen.
  if (&other == this) return;
  SetPixels(other.m_width, other.m_height, other.m_pixels);
}

void TIcon::SetSize(int width, int height) {
  CheckIconSize(width, height);
  SetPixels(width, height, std::vector<TColor>(std::size_t(width) * std::size_t(height), clNone));
}

TColor TIcon::Pixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= m_width || Y >= m_height) return clNone;
  // Rows follow one another: in an icon 16 wide, pixel (3, 2) is element 2 * 16 + 3 = 35.
  return m_pixels[std::size_t(Y) * std::size_t(m_width) + std::size_t(X)];
}

void TIcon::SetPixel(int X, int Y, TColor Color) {
  if (X < 0 || Y < 0 || X >= m_width || Y >= m_height) return;
  TColor& p = m_pixels[std::size_t(Y) * std::size_t(m_width) + std::size_t(X)];
  if (p == Color) return;
  p = Color;
  Changed();
}

void TIcon::LoadFromBitmap(const TBitmap& image, TColor transparentColor) {
  CheckIconSize(image.Width(), image.Height());
  SetPixels(image.Width(), image.Height(), MaskedPixels(image, 0, image.Width(), transparentColor));
}

// Callers must pass exactly width * height colours, since Pixel indexes by these sizes. The
// callback comes last, when size and pixels agree again.
void TIcon::SetPixels(int width, int height, std::vector<TColor> pixels) {
  m_width = width;
  m_height = height;
  m_pixels = std::move(pixels);
  Changed();
}

void TIcon::Changed() {
  if (m_changed) m_changed();
}

TChangeLink::~TChangeLink() {
  if (m_sender) m_sender->UnRegisterChanges(this);
}

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() {
  // One at a time: a handler may delete or unregister links that are still waiting.
  while (!m_links.empty()) {
    TChangeLink* link = m_links.back();
    m_links.pop_back();
    // Cleared before the handler runs, so a handler that deletes the link does not send its
    // destructor back into this list.
    link->m_sender = nullptr;
    if (link->OnChange) link->OnChange();
  }
}

void TImageList::SetWidth(int width) {
  Resize(width, m_height);
}

void TImageList::SetHeight(int height) {
  Resize(m_width, height);
}

void TImageList::Resize(int width, int height) {
  CheckIconSize(width, height);
  if (width == m_width && height == m_height) return;
  m_width = width;
  m_height = height;
  // The stored arrays fit only the old size, so a new size empties the list.
  m_images.clear();
  Changed();
}

// Cuts a strip into images of the list's width and returns the index of the first. In a 16 x 16
// list holding 2 images, a 48 x 16 strip adds indexes 2, 3 and 4 and returns 2; a width of 50
// throws. The links are told once for the whole strip.
int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
  // Testing the width first also keeps the remainder below from dividing by zero.
  if (m_width <= 0 || image.Height() != m_height || image.Width() <= 0 ||
      image.Width() % m_width != 0)
    throw Exception("Invalid image size");
  const int first = Count();
  for (int left = 0; left < image.Width(); left += m_width)
    m_images.push_back(MaskedPixels(image, left, m_width, maskColor));
  Changed();
  return first;
}

void TImageList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  m_images.erase(m_images.begin() + index);
  Changed();
}

void TImageList::Clear() {
  if (m_images.empty()) return;
  m_images.clear();
  Changed();
}

// On failure the icon is left untouched. On success it gets its own copy of the pixels, so later
// changes to the list do not reach it.
bool TImageList::GetIcon(int index, TIcon& icon) const {
  if (index < 0 || index >= Count()) return false;
  icon.SetPixels(m_width, m_height, m_images[std::size_t(index)]);
  return true;
}

void TImageList::RegisterChanges(TChangeLink* link) {
  if (!link || link->m_sender == this) return;
  // A link belongs to one list at a time. This must run before m_sender changes, because the old
  // list ignores a link that no longer names it.
  if (link->m_sender) link->m_sender->UnRegisterChanges(link);
  link->m_sender = this;
  m_links.push_back(link);
}

void TImageList::UnRegisterChanges(TChangeLink* link) {
  if (!link || link->m_sender != this) return;
  m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
  link->m_sender = nullptr;
}

void TImageList::Changed() {
  // A handler may unregister or delete links (its own included): tell only those still
  // registered when their turn comes.
  const std::vector<TChangeLink*> links = m_links;
  // The search compares pointers only and must stay ahead of the OnChange test, as the link may
  // already be deleted.
  for (TChangeLink* link : links)
    if (std::find(m_links.begin(), m_links.end(), link) != m_links.end() && link->OnChange)
      link->OnChange();
}

}  // namespace vcl
