// Minimising a form's window and bringing it back: a minimise counts in the application's
// top-most nesting level; the native backend does the rest.
#include "vcl/ShowWindow.h"

#include "vcl/Forms.h"
#include "vcl/gui/FormInternals.h"
#include "vcl/gui/Native.h"

namespace vcl {

bool ShowWindow(std::uintptr_t handle, int nCmdShow) {
  if (handle == 0 || (nCmdShow != SW_MINIMIZE && nCmdShow != SW_RESTORE)) return false;
  bool ours = false;
  for (TForm* form : FormAccess::LiveForms())
    ours = ours || FormAccess::Of(*form).window->HandleIfCreated() == handle;
  if (!ours) return false;
  if (nCmdShow == SW_MINIMIZE && !IsIconic(handle)) Application->NormalizeTopMosts();
  return native::ShowWindowCommand(handle, nCmdShow);
}

}  // namespace vcl
