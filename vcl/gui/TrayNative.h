#pragma once
// What TTrayIcon asks of a desktop backend: one icon in the notification area. Implemented
// once per backend (vcl/qt on Linux, vcl/win32 on Windows, vcl/null with no window system).
// Library use only; no platform types.
#include <memory>
#include <string>

#include "vcl/ImgList.h"
#include "vcl/TrayIcon.h"
#include "vcl/gui/Native.h"

namespace vcl::native {

// How the user acted on a tray icon, as the desktop reports it.
enum class TrayAction { LeftClick, DoubleClick, RightClick, MiddleClick };

// What a native tray icon reports to its TTrayIcon, on the user-interface thread from the
// event loop.
class TrayIconEvents {
 public:
  virtual ~TrayIconEvents() = default;
  virtual void NativeTrayAction(TrayAction action) = 0;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;  // leaves the notification area
  // The picture to show; an empty icon shows none.
  virtual void SetPicture(const TIcon& icon) = 0;
  virtual void SetToolTip(const std::string& text) = 0;
  virtual void SetVisible(bool visible) = 0;
  // The backend's own object (a QSystemTrayIcon* on Qt), for test drivers.
  virtual void* NativeObject() = 0;
};

// A hidden tray icon, or nullptr where the backend cannot make one now (no event loop yet).
std::unique_ptr<TrayIcon> CreateTrayIcon(TrayIconEvents& events);

}  // namespace vcl::native

namespace vcl {

// The native side of a tray icon, for test drivers: nullptr until it is first made visible.
struct TrayIconAccess {
  static native::TrayIcon* Native(const TTrayIcon& icon) { return icon.m_native.get(); }
};

}  // namespace vcl
