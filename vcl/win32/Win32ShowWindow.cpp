// Minimising and restoring a form's window on Win32: ShowWindow on its handle.
// [X] SW_MINIMIZE, SW_RESTORE, IsIconic   [ ] the other show commands (the program needs none)
#include "vcl/ShowWindow.h"
#include "vcl/gui/Native.h"
#include "vcl/win32/Win32.h"

namespace vcl {

bool native::ShowWindowCommand(std::uintptr_t handle, int nCmdShow) {
  HWND hwnd = reinterpret_cast<HWND>(handle);
  if (handle == 0 || !IsWindow(hwnd)) return false;
  if (nCmdShow != SW_MINIMIZE && nCmdShow != SW_RESTORE) return false;
  ::ShowWindow(hwnd, nCmdShow);
  if (nCmdShow == SW_RESTORE) SetForegroundWindow(hwnd);
  return true;
}

bool IsIconic(std::uintptr_t handle) {
  HWND hwnd = reinterpret_cast<HWND>(handle);
  return handle != 0 && IsWindow(hwnd) && ::IsIconic(hwnd);
}

}  // namespace vcl
