#pragma once
// Minimising a form's window to the desktop's task bar or dock and bringing it back, by the
// window's handle (TForm::Handle). User-interface thread only.
#include <cstdint>

namespace vcl {

enum : int {
  SW_MINIMIZE = 6,  // to the task bar or dock; without a window manager nothing changes
  SW_RESTORE = 9,   // back from there, to the front
};

// Returns false, changing nothing, when no window has that handle or for another command.
bool ShowWindow(std::uintptr_t handle, int nCmdShow);
// True while the window is minimised.
bool IsIconic(std::uintptr_t handle);

}  // namespace vcl
