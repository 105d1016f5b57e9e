// Reading the screen beneath our own window.
// [ ] X11 capture: not yet; every capture reports that the screen cannot be read
#include "vcl/qt/QtOutside.h"

namespace vcl {

bool QtOutside::CaptureScreen(std::uintptr_t, int, int, int, int, std::uint8_t*,
                              std::ptrdiff_t) {
  return false;
}

}  // namespace vcl
