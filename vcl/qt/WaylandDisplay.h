#pragma once
// Whether Qt's Wayland platform can run, asked before Qt chooses a platform (Qt prefers
// Wayland whenever WAYLAND_DISPLAY is set, and falls back to X11 where Wayland fails).
#include <string>

namespace vcl::native {

// The Wayland display WAYLAND_DISPLAY names ("" when not set).
std::string WaylandDisplayName();
// True when a connection to that display's socket is accepted (a name is a socket in
// XDG_RUNTIME_DIR, an absolute path the socket itself).
bool CanReachWaylandDisplay();
// True when Qt's Wayland platform plugin (package qt6-wayland) is installed.
bool HasWaylandPlatform();

}  // namespace vcl::native
