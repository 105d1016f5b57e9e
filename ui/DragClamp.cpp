/*
 * Adds the pointer's travel since the press to the window's corner, then limits each axis
 * independently.
 */
#include "ui/DragClamp.h"

namespace ui {

DragPoint DragClamp(const DragWindow& window, DragPoint pointer, DragPoint origin, int screenWidth,
                    int screenHeight) {
  int x = window.Left + pointer.X - origin.X;
  int y = window.Top + pointer.Y - origin.Y;
  const int right = x + window.Width;
  const int bottom = y + window.Height;
  if (x < 1) x = 1;
  if (y < 1) y = 1;
  // Width 300 at x 750 on a 1000-pixel screen: right is 1050, so x drops by 50 to 700.
  if (right >= screenWidth) x -= right - screenWidth;
  if (bottom >= screenHeight) y -= bottom - screenHeight;
  return {x, y};
}

}  // namespace ui
