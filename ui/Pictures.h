#pragma once
// The window's pictures, embedded in the program as file bytes (drawn at build time by
// tools/pictures). Any thread may call these; the bytes never change.
#include <cstdint>
#include <vector>

namespace ui {

// The skin picture held by `im`: a 24-bit BMP file, 269 x 202; exactly black where the
// window is see-through.
const std::vector<std::uint8_t>& SkinBmp();

// The emblem, the tray's first icon and the program's own: a 24-bit BMP file, 32 x 32, at
// most 256 colours; exactly black is transparent.
const std::vector<std::uint8_t>& EmblemBmp();
// The same emblem as a PNG file with smooth alpha edges, for the desktop's window icon.
const std::vector<std::uint8_t>& EmblemPng();

// The image list `il`: four 16 x 16 colourings of the emblem as 24-bit BMP files, exactly
// black transparent, in this order.
enum EmblemColouring { ecOrangeYellow, ecOliveGreen, ecLilacGrey, ecBlueViolet };
constexpr int kEmblemColourings = 4;
// index: 0 .. kEmblemColourings - 1; any other index gives the first colouring.
const std::vector<std::uint8_t>& EmblemColouringBmp(int index);

}  // namespace ui
