#pragma once
// Whether an X display can be reached, asked without Qt (whose X11 platform aborts when not).

namespace vcl::native {

// True when XOpenDisplay(nullptr) succeeds.
bool CanOpenX11Display();

}  // namespace vcl::native
