#pragma once
// What the component library asks of a desktop backend: windows, text, timers and the event
// loop. Implemented once per backend (vcl/qt on Linux, vcl/win32 on Windows, vcl/null with no
// window system). Library use only; no platform types.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace vcl::native {

// A whole 24-bit image (3 bytes a pixel, blue-green-red) and the part of it drawing reaches.
struct Surface {
  std::uint8_t* bits = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;
  TRect clip;  // image coordinates, within the image
};

// Creates the native application and event loop if there is none, registers the bundled
// fonts and sets LC_TIME from the environment (LC_NUMERIC stays "C"). Throws vcl::Exception
// when no display can be opened. Idempotent.
void EnsureEventLoop();
// Installs the desktop's Outside as the seam. Called by TApplication::Initialize only when no
// other Outside (a test double) is installed. Throws vcl::Exception, saying why, where the
// backend has no desktop to serve (vcl/null).
void InstallDesktopOutside();
// `changed(true)` when the application becomes active on the desktop, false when it stops.
void SetApplicationActivation(std::function<void(bool)> changed);
void RunEventLoop();
// Ends RunEventLoop (and any nested loop) at its next turn.
void QuitEventLoop();
// Handles what is waiting, then for up to `milliseconds` more.
void ProcessEvents(int milliseconds);
// Minimises (SW_MINIMIZE) or restores (SW_RESTORE) the top-level window with native id
// `handle`; false, changing nothing, for an unknown window or command. vcl::ShowWindow calls
// it after counting a minimise in the application's top-most nesting level.
bool ShowWindowCommand(std::uintptr_t handle, int nCmdShow);

// Text in `font`, laid out as one line, or wrapped at `wrapWidth` when it is positive.
TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth);
// Draws `text` in `font` and its colour inside `box` (image coordinates), aligned
// horizontally, top-aligned, one line unless `wrap`; clipped to `box` and target.clip.
void DrawText(const Surface& target, const TRect& box, const TFont& font, const std::string& text,
              TAlignment alignment, bool wrap);

enum class MouseKind { Down, Move, Up };

// What a native window reports to its form. Called on the user-interface thread from the
// event loop; the backend catches whatever escapes and reports it.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void NativeMouse(MouseKind kind, TMouseButton button, TShiftState shift, int x,
                           int y) = 0;
  virtual void NativeLeave() = 0;
  virtual void NativeActivated(bool active) = 0;
  virtual void NativeCloseRequested() = 0;
  // Outer top-left position and client size as the desktop now has them.
  virtual void NativeGeometry(int left, int top, int clientWidth, int clientHeight) = 0;
  // Paints what waits to be painted (posted by Window::PostFlush).
  virtual void NativeFlush() = 0;
  // Tooltip for client point (x, y): its text (empty: none) and the area it belongs to.
  virtual std::string NativeHint(int x, int y, TRect& area) = 0;
};

// A top-level window showing a form's backing image.
class Window {
 public:
  virtual ~Window() = default;
  virtual void SetStyle(bool frameless, bool stayOnTop) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // 1.0 opaque.
  virtual void SetOpacity(double opacity) = 0;
  virtual void SetGeometry(int left, int top, int clientWidth, int clientHeight) = 0;
  virtual void SetVisible(bool visible) = 0;
  // Raises the window above its peers; with `activate` also gives it the focus.
  virtual void Raise(bool activate) = 0;
  // Takes the window's top-most (stay-on-top) state away, or gives it back, for the
  // application's top-most nesting level. Changes neither the window's place among
  // ordinary windows nor the focus, and never raises it.
  virtual void SetTopMost(bool topMost) = 0;
  // Shows `area` of `frame` (the form's backing image): at once, or from the event loop.
  virtual void Present(const TBitmap& frame, const TRect& area, bool now) = 0;
  // The window's shape: nullptr for none (all of it shows); otherwise exactly the pixels of
  // `rects` show, and none at all when it is empty.
  virtual void SetShape(const std::vector<TRect>* rects) = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  // Hands a move by the pointer, whose left button was just pressed on the window, to the
  // desktop, where the program cannot place its window itself (Wayland): true when the desktop
  // took it. When the desktop ends the move the window reports the left button's release.
  // False elsewhere, changing nothing: the program moves the window itself.
  virtual bool StartSystemMove() = 0;
  // Asks for WindowEvents::NativeFlush from the event loop (never after the window is gone).
  virtual void PostFlush() = 0;
  // The native id, creating the native window if needed; HandleIfCreated gives 0 instead.
  virtual std::uintptr_t Handle() = 0;
  virtual std::uintptr_t HandleIfCreated() const = 0;
  // Widths of the desktop's frame around the client area (0 without a border or before the
  // first show).
  virtual TRect FrameMargins() const = 0;
  // The backend's own window object (a QWidget* on Qt), for parenting dialogs.
  virtual void* NativeObject() = 0;
};

std::unique_ptr<Window> CreateWindow(WindowEvents& events);

class Timer {
 public:
  virtual ~Timer() = default;
  // (Re)starts a full interval of `milliseconds` (> 0).
  virtual void Start(unsigned milliseconds) = 0;
  virtual void Stop() = 0;
};

// Timers are made by the current timer service: the event loop's, or a test's manual clock.
class TimerService {
 public:
  virtual ~TimerService() = default;
  virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> tick) = 0;
};
TimerService& EventLoopTimers();
// The service new timers come from; SetTimerService(nullptr) goes back to the event loop's.
TimerService& CurrentTimerService();
void SetTimerService(TimerService* service);

}  // namespace vcl::native
