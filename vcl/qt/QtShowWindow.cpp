// Minimising and restoring a form's window on Qt: the window state of its QWindow, which the
// X11 backend hands to the window manager (iconified to the task bar or dock).
// [X] SW_MINIMIZE, SW_RESTORE, IsIconic   [ ] the other show commands (the program needs none)
#include <QGuiApplication>
#include <QWindow>

#include "vcl/ShowWindow.h"
#include "vcl/gui/Native.h"

namespace vcl {
namespace {

QWindow* WindowOf(std::uintptr_t handle) {
  if (handle == 0 || !QGuiApplication::instance()) return nullptr;
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->handle() && w->winId() == WId(handle)) return w;
  return nullptr;
}

}  // namespace

bool native::ShowWindowCommand(std::uintptr_t handle, int nCmdShow) {
  QWindow* w = WindowOf(handle);
  if (!w) return false;
  switch (nCmdShow) {
    case SW_MINIMIZE:
      w->setWindowStates(w->windowStates() | Qt::WindowMinimized);
      return true;
    case SW_RESTORE:
      w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
      w->raise();
      w->requestActivate();
      return true;
    default:
      return false;
  }
}

bool IsIconic(std::uintptr_t handle) {
  QWindow* w = WindowOf(handle);
  return w && (w->windowStates() & Qt::WindowMinimized);
}

}  // namespace vcl
