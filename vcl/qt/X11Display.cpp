// Reaching the X display before Qt tries to.
// [X] opens and closes one connection to the display DISPLAY names
#include "vcl/qt/X11Display.h"

#include <X11/Xlib.h>

namespace vcl::native {

bool CanOpenX11Display() {
  Display* connection = XOpenDisplay(nullptr);
  if (!connection) return false;
  XCloseDisplay(connection);
  return true;
}

}  // namespace vcl::native
