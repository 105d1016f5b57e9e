// The desktop event loop on Win32: the message loop, the hidden application window, activation.
// [X] GetMessage loop; only the main form's close ends it (PostQuitMessage from QuitEventLoop)
// [X] ProcessEvents: what waits, then messages for up to the given time
// [X] application activation (WM_ACTIVATEAPP) reported on every change
// [X] pixel geometry: the process is DPI aware, so the form's pixels are the screen's
// [X] the desktop Outside (Win32Outside) installed when no test double is
// [X] the session's end (WM_ENDSESSION): the main form closes and the forms' OnDestroy runs
//     before Windows ends the process
#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/gui/Native.h"
#include "vcl/win32/Win32Backend.h"
#include "vcl/win32/Win32Outside.h"

namespace vcl::win32 {
namespace {

const wchar_t* const kApplicationClass = L"DravenkelApplication";
HWND appWindow = nullptr;
std::function<void(bool)> activation;
int loopDepth = 0;

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      TimerTicked(UINT_PTR(wParam));
      return 0;
    case WM_ACTIVATEAPP:
      if (activation) Guarded([&] { activation(wParam != FALSE); });
      return 0;
    case WM_ENDSESSION:
      // The session ends: the main form closes as when the user closes it, and as Windows
      // may end the process as soon as this returns, the forms' OnDestroy runs now.
      if (wParam)
        Guarded([] {
          if (TForm* main = Application->MainForm()) main->Close();
          Application->Terminate();
          for (int i = Application->ComponentCount() - 1; i >= 0; --i)
            if (auto* form = dynamic_cast<TForm*>(Application->Components(i)))
              form->BeforeDestruction();
        });
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

HINSTANCE Module() {
  return GetModuleHandleW(nullptr);
}

HWND ApplicationWindow() {
  native::EnsureEventLoop();
  return appWindow;
}

}  // namespace vcl::win32

namespace vcl::native {

using namespace vcl::win32;

void EnsureEventLoop() {
  if (appWindow) return;
  SetProcessDPIAware();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ApplicationProc;
  wc.hInstance = Module();
  wc.lpszClassName = kApplicationClass;
  RegisterClassExW(&wc);
  // A hidden top-level window (not message-only: it must hear broadcasts such as
  // WM_ACTIVATEAPP and WM_ENDSESSION).
  appWindow = CreateWindowExW(0, kApplicationClass, L"Dravenkel", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, Module(), nullptr);
  if (!appWindow) throw Exception("Cannot create the application's window.");
}

void InstallDesktopOutside() {
  static Win32Outside desktop;
  SetOutside(&desktop);
}

void SetApplicationActivation(std::function<void(bool)> changed) {
  activation = std::move(changed);
}

void RunEventLoop() {
  EnsureEventLoop();
  ++loopDepth;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  --loopDepth;
}

void QuitEventLoop() {
  // Like ending a loop that is not running, a quit asked outside every loop does nothing.
  if (loopDepth > 0) PostQuitMessage(0);
}

void ProcessEvents(int milliseconds) {
  EnsureEventLoop();
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(std::max(0, milliseconds));
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));  // for the loop that waits for it
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(deadline - now), QS_ALLINPUT);
  }
}

}  // namespace vcl::native
