#pragma once
// Dragging the window: where one step of a drag puts it. Pure, so tests reach it without a
// window. Callers: the drag handlers on the user-interface thread, tests.

namespace ui {

struct DragPoint {
  int X = 0, Y = 0;
};

// The window's current rectangle in screen pixels.
struct DragWindow {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The window's new top-left corner for a mouse move reported at `pointer` while the drag
// began at `origin` (both in the pressed control's coordinates), on a screen of
// screenWidth x screenHeight. The proposed corner is Left + X - originX, Top + Y -
// originY; its far edges are taken before any limit; then the near limit (1: never touching
// the left or top edge) and after it the far limit (flush with the right or bottom edge).
DragPoint DragClamp(const DragWindow& window, DragPoint pointer, DragPoint origin, int screenWidth,
                    int screenHeight);

}  // namespace ui
