#pragma once
// Reading the screen beneath a window on X11, through Qt's own X11 connection. The desktop
// seam's CaptureScreen is this; tests and benchmarks call it directly.
#include <cstddef>
#include <cstdint>

namespace vcl {

// Copies what the screen shows in the rectangle (x, y, w, h) of screen (device) pixels into
// dest, leaving out the top-level window that holds the window `own` (0: leave out none)
// as if it were not there; windows above it are kept. dest points at the pixel for screen
// (x, y) of a 24-bit blue-green-red image whose rows are `stride` bytes apart. Only pixels
// that lie on the screen are written. Returns false, dest untouched, where the screen cannot
// be read (no X11, a server that refuses), and says so once on stderr.
// User-interface thread only.
bool CaptureBeneathX11(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                       std::ptrdiff_t stride);

}  // namespace vcl
