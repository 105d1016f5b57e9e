#pragma once
// Whether an X server is XWayland: a Wayland compositor's X server, which holds the pixels
// of its own X clients only, never the compositor's desktop or its Wayland windows.
#include <xcb/xcb.h>

namespace vcl {

// True when WAYLAND_DISPLAY is set (the session is a Wayland one), or when one of the
// server's outputs (RandR) is named XWAYLAND*. Asks the server once per call.
bool IsXWayland(xcb_connection_t* c, xcb_window_t root);

}  // namespace vcl
