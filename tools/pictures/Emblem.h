#pragma once
// The program's emblem: a round orange-and-yellow badge with a three-armed spiral, and its
// small colourings for the tray's image list.
#include <string>

#include "tools/pictures/Image.h"

namespace pictures {

// The colourings, in the image list's order.
enum class Tint { OrangeYellow, OliveGreen, LilacGrey, BlueViolet };
constexpr int kTints = 4;

// The emblem at size x size in one colouring, masked: pixels mostly outside the badge are
// exactly RGB(0, 0, 0) (transparent), the badge itself is never pure black. Every colour
// comes from a ramp of 240 steps, so the picture has at most 241 colours.
Image MakeEmblem(int size, Tint tint);

// The orange-yellow emblem with an alpha channel (smooth edges), for the desktop icon.
Image MakeEmblemWithAlpha(int size);

// The orange-yellow emblem as an SVG document (the icon theme's scalable size): the same
// outline ring, disc, hub and three arms, drawn as shapes.
std::string EmblemSvg();

}  // namespace pictures
