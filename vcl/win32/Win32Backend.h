#pragma once
// What the Win32 backend's files share: the module, the hidden application window that
// receives timers and activation, and the guard at the edge of every message handler.
// Backend use only; include after every vcl/ header.
#include "vcl/Forms.h"
#include "vcl/gui/Guarded.h"
#include "vcl/win32/Win32.h"
// After <windows.h>, which they rest on.
#include <commctrl.h>
#include <shellapi.h>

namespace vcl::win32 {

// Private messages of the backend's windows.
enum : UINT {
  WM_DRAVENKEL_FLUSH = WM_APP + 1,  // a form window: paint what waits (Window::PostFlush)
  WM_DRAVENKEL_TRAY = WM_APP + 2,   // a tray icon's window: the user acted on the icon
};

HINSTANCE Module();
// The hidden top-level window of the application (created by EnsureEventLoop). Timers tick
// through it. User-interface thread only.
HWND ApplicationWindow();
// Called by the application window for WM_TIMER (Win32Timer.cpp).
void TimerTicked(UINT_PTR id);
// The shutdown privilege enabled in the process's token, then InitiateSystemShutdownA with
// the message (no delay, no forced close, no restart); nothing examined, as a refused
// privilege is silent. The request of both the desktop's seam and the run without a window
// (Win32Services.cpp).
void RequestSystemShutdown(const std::string& message);

// The header of a top-down device-independent bitmap of w x h pixels, bitCount bits each,
// uncompressed (for CreateDIBSection and SetDIBitsToDevice).
inline BITMAPINFO TopDownBitmapInfo(int w, int h, WORD bitCount) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitCount;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

using native::Guarded;  // the guard at the edge of every message handler

}  // namespace vcl::win32
