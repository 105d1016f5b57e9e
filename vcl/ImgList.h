#pragma once
// Small pictures with see-through parts: icons, and image lists that hold several of one size.
// User-interface thread only.
#include <functional>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Graphics.h"

namespace vcl {

// A small picture whose pixels are either a colour or see-through. Its owner is told of every
// change.
class TIcon : public TPersistent {
 public:
  explicit TIcon(std::function<void()> changed = {});
  void Assign(const TIcon& other);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_width == 0 || m_height == 0; }
  // A new size, every pixel see-through. Throws vcl::Exception for a negative size or one
  // over 256 a side.
  void SetSize(int width, int height);
  // Pixel (X, Y) as a colour, or clNone where it is see-through or outside the icon.
  TColor Pixel(int X, int Y) const;
  // clNone makes the pixel see-through; outside the icon nothing happens.
  void SetPixel(int X, int Y, TColor Color);
  // Takes the size and pixels of `image`; its pixels of exactly `transparentColor` become
  // see-through (clNone: none do). Throws like SetSize for a bitmap too large for an icon.
  void LoadFromBitmap(const TBitmap& image, TColor transparentColor);

 private:
  friend class TImageList;
  // Takes `pixels` (width x height, row by row) at once, telling the owner once.
  void SetPixels(int width, int height, std::vector<TColor> pixels);
  void Changed();
  std::function<void()> m_changed;
  int m_width = 0, m_height = 0;
  std::vector<TColor> m_pixels;  // row by row; clNone where see-through
};

class TImageList;

// Tells its owner of every change of the image list it is registered with, and of the list's
// end: then Sender() is already nullptr when OnChange runs. Unregisters itself when deleted.
class TChangeLink {
 public:
  TChangeLink() = default;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  ~TChangeLink();

  TImageList* Sender() const { return m_sender; }
  std::function<void()> OnChange;

 private:
  friend class TImageList;
  TImageList* m_sender = nullptr;
};

// A list of images of one size (16 x 16 unless set otherwise), each with a mask of its
// see-through pixels.
class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  ~TImageList() override;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // A new image size empties the list. Throws like TIcon::SetSize.
  void SetWidth(int width);
  void SetHeight(int height);
  int Count() const { return int(m_images.size()); }

  // Adds the images of `image` (one, or several side by side when it is a whole number of
  // images wide); its pixels of exactly `maskColor` become see-through. Returns the index of
  // the first image added. Throws vcl::Exception ("Invalid image size") when `image` is not
  // Height high and a positive whole number of images wide; the list is then unchanged.
  int AddMasked(const TBitmap& image, TColor maskColor);
  // Removes image `index`; an index outside the list changes nothing.
  void Delete(int index);
  void Clear();
  // Copies image `index` into `icon`. Returns false, leaving `icon` as it was, when the list
  // has no such image.
  bool GetIcon(int index, TIcon& icon) const;

  // `link` is told of every change from now on (until it is unregistered or deleted).
  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);

 private:
  void Resize(int width, int height);
  void Changed();
  int m_width = 16, m_height = 16;
  std::vector<std::vector<TColor>> m_images;  // Width x Height each; clNone where see-through
  std::vector<TChangeLink*> m_links;
};

}  // namespace vcl
