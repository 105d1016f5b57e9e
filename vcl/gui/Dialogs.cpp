/*
 * Shows message boxes through the `outside()` interface, holding a ModalScope until each call
 * returns.
 */
#include "vcl/Dialogs.h"

#include "vcl/gui/FormInternals.h"

namespace vcl {

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  ModalScope modal;
  return outside().MessageDlg(Msg, DlgType, Buttons);
}

void ShowMessage(const std::string& Msg) {
  ModalScope modal;
  outside().ShowMessage(Msg);
}

}  // namespace vcl
