#pragma once
// What the X server knows of a window, asked over a connection of its own (Xvfb tests).
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Graphics.h"

namespace vcltest {

struct XWindowFacts {
  bool mapped = false;
  int rootX = 0, rootY = 0;       // client top-left on the screen
  std::vector<vcl::TRect> shape;  // bounding shape rectangles, window coordinates
  long opacity = -1;              // _NET_WM_WINDOW_OPACITY, -1 when not set
  bool above = false;             // _NET_WM_STATE holds _NET_WM_STATE_ABOVE
};

// Facts about window `id` on the display DISPLAY names; throws std::runtime_error when the
// display cannot be opened.
XWindowFacts ProbeXWindow(std::uintptr_t id);
// The colour the screen shows at (x, y).
vcl::TColor ScreenPixel(int x, int y);
// Presses and releases the left button at screen point (x, y), through xdotool.
bool ClickScreen(int x, int y);

}  // namespace vcltest
