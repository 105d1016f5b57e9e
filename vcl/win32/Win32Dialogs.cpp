// Message dialogs and the screen's size on Win32.
// [X] MessageDlg: MessageBoxW with the icon and caption of its type and the button set asked
//     for; a box without Cancel cannot be closed otherwise; results are the platform's
// [X] ShowMessage (captioned with the application's title), the error box (error icon,
//     caption as given)
// [X] modal over the main form (its owner), on top; timers tick in the box's own loop
// [X] ScreenSize: the primary screen in pixels (the process is DPI aware)
#include "vcl/Forms.h"
#include "vcl/gui/FormInternals.h"
#include "vcl/win32/Win32Backend.h"
#include "vcl/win32/Win32Outside.h"

namespace vcl {
namespace {

int Box(const std::string& msg, const std::string& caption, UINT flags) {
  native::EnsureEventLoop();
  HWND owner = static_cast<HWND>(FormAccess::DialogParent());
  return MessageBoxW(owner, win32::Widen(msg).c_str(), win32::Widen(caption).c_str(),
                     flags | MB_TOPMOST | (owner ? 0 : MB_TASKMODAL));
}

// The message box button set that holds the buttons asked for.
UINT ButtonsOf(TMsgDlgButtons b) {
  auto has = [b](TMsgDlgBtn button) { return (b & (1u << button)) != 0; };
  if (has(mbAbort) || has(mbIgnore)) return MB_ABORTRETRYIGNORE;
  if (has(mbYes) || has(mbNo)) return has(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  if (has(mbRetry)) return MB_RETRYCANCEL;
  if (has(mbCancel)) return MB_OKCANCEL;
  return MB_OK;
}

}  // namespace

int Win32Outside::MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
  UINT icon = 0;
  std::string caption = Application->Title();
  switch (type) {
    case mtWarning:
      icon = MB_ICONWARNING, caption = "Warning";
      break;
    case mtError:
      icon = MB_ICONERROR, caption = "Error";
      break;
    case mtInformation:
      icon = MB_ICONINFORMATION, caption = "Information";
      break;
    case mtConfirmation:
      icon = MB_ICONQUESTION, caption = "Confirmation";
      break;
    case mtCustom:
      break;
  }
  // IDOK .. IDNO are the modal results' values.
  const int r = Box(msg, caption, icon | ButtonsOf(buttons));
  return r == 0 ? mrCancel : r;
}

void Win32Outside::ShowMessage(const std::string& msg) {
  Box(msg, Application->Title(), MB_OK);
}

void Win32Outside::ShowErrorBox(const std::string& caption, const std::string& msg) {
  Box(msg, caption, MB_OK | MB_ICONERROR);
}

TScreenSize Win32Outside::ScreenSize() {
  native::EnsureEventLoop();  // DPI awareness first
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace vcl
