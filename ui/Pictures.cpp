/*
 * Each accessor copies its embedded byte array into a vector on its first call, then keeps
 * returning a reference to that one copy.
 */
#include "ui/Pictures.h"

namespace ui {

namespace picture_bytes {
// The length needs its own symbol, as in kSkinBmpSize, because sizeof cannot measure an array
// declared without bounds.
#define DRAVENKEL_PICTURE(name)      \
  extern const unsigned char name[]; \
  extern const unsigned long name##Size;
DRAVENKEL_PICTURE(kSkinBmp)
DRAVENKEL_PICTURE(kEmblemBmp)
DRAVENKEL_PICTURE(kEmblemPng)
DRAVENKEL_PICTURE(kEmblem16Bmp0)
DRAVENKEL_PICTURE(kEmblem16Bmp1)
DRAVENKEL_PICTURE(kEmblem16Bmp2)
DRAVENKEL_PICTURE(kEmblem16Bmp3)
#undef DRAVENKEL_PICTURE
}  // namespace picture_bytes

namespace {
using Bytes = std::vector<std::uint8_t>;
Bytes Copy(const unsigned char* bytes, unsigned long size) {
  return Bytes(bytes, bytes + size);
}
}  // namespace

using namespace picture_bytes;

const Bytes& SkinBmp() {
  // Concurrent first calls need no lock: the language initialises a local static once while other
  // threads wait.
  static const Bytes bytes = Copy(kSkinBmp, kSkinBmpSize);
  return bytes;
}

const Bytes& EmblemBmp() {
  static const Bytes bytes = Copy(kEmblemBmp, kEmblemBmpSize);
  return bytes;
}

const Bytes& EmblemPng() {
  static const Bytes bytes = Copy(kEmblemPng, kEmblemPngSize);
  return bytes;
}

const Bytes& EmblemColouringBmp(int index) {
  // The first call copies all four, whatever the index; their order must match EmblemColouring.
  static const Bytes colourings[kEmblemColourings] = {
      Copy(kEmblem16Bmp0, kEmblem16Bmp0Size), Copy(kEmblem16Bmp1, kEmblem16Bmp1Size),
      Copy(kEmblem16Bmp2, kEmblem16Bmp2Size), Copy(kEmblem16Bmp3, kEmblem16Bmp3Size)};
  return colourings[index >= 0 && index < kEmblemColourings ? index : 0];
}

}  // namespace ui
