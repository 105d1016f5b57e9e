#pragma once
// Modal message dialogs, through the desktop seam (tests answer them). The application's
// timers keep ticking while one is open. User-interface thread only.
#include <string>

#include "vcl/Outside.h"

namespace vcl {

// Asks Msg with the given buttons (MsgButtons({mbYes, mbNo})); captioned by the type
// ("Warning", "Error", "Information", "Confirmation"). Returns mrYes, mrNo, ... for the button
// chosen, another value (mrNone or mrCancel) when the dialog was closed otherwise.
// HelpCtx is accepted and not used.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// Shows Msg with an OK button, captioned with the application's title.
void ShowMessage(const std::string& Msg);

}  // namespace vcl
