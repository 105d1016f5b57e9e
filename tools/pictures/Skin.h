#pragma once
// The skin picture: a rounded panel of pink-violet glass with swirling highlights, 269 x 202,
// pure black exactly where the window is see-through.
#include "tools/pictures/Image.h"

namespace pictures {

constexpr int kSkinWidth = 269;
constexpr int kSkinHeight = 202;

// True where the panel is: everything else is see-through. Exact integer geometry, so the
// outline is the same on every machine.
bool InSkinPanel(int x, int y);

// The skin, every pixel opaque; outside the panel exactly RGB(0, 0, 0), inside no channel
// below the floor RGB(5, 3, 3).
Image MakeSkin();

}  // namespace pictures
