#pragma once
// File formats the picture generator writes.
#include <cstdint>
#include <vector>

#include "tools/pictures/Image.h"

namespace pictures {

// A Windows bitmap file, 24 bits a pixel, rows stored bottom-up and padded to 4 bytes.
// Alpha is not stored.
std::vector<std::uint8_t> EncodeBmp24(const Image& image);
// A PNG file, 8-bit RGBA, not compressed (stored deflate blocks).
std::vector<std::uint8_t> EncodePngRgba(const Image& image);
// A Windows icon file holding one picture of `width` x `height` (at most 256) stored as the
// PNG file `png`, as icon files since Windows Vista may.
std::vector<std::uint8_t> EncodeIcoWithPng(const std::vector<std::uint8_t>& png, int width,
                                           int height);

}  // namespace pictures
