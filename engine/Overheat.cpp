// The Overheat! command: after a confirmation, the process and every check worker run at
// high priority; a second click puts everything back to the normal settings.
#include "app/ScopeExit.h"
#include "app/Unit1.h"
#include "engine/Check.h"
#include "ui/ToggleButton.h"
#include "vcl/Dialogs.h"
#include "vcl/Windows.h"

using namespace vcl;

void TForm1::lbut4Click(TObject*) {
  // No monitor tick while the question is open or the priorities change; on again on
  // every path.
  Timer1->SetEnabled(false);
  ScopeExit timerOn([this] { Timer1->SetEnabled(true); });

  // Every worker of both kinds; empty slots (a failed start) are skipped.
  auto setWorkers = [this](int level) {
    ForEachWorker([level](TCheckKind, std::uint32_t, TCheckThread& w) {
      SetThreadPriority(w.Handle, level);
    });
  };
  if (ui::PressToggle(*lbut4, *lbut4) == 1) {
    const int answer = MessageDlg("You say about overhead CPU and FPU.\nAre you sure?", mtWarning,
                                  MsgButtons({mbYes, mbNo}), 0);
    // Only No keeps the priorities: the button stays pressed until the next click.
    if (answer == mrNo) return;
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    setWorkers(THREAD_PRIORITY_HIGHEST);
  } else {
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    setWorkers(THREAD_PRIORITY_BELOW_NORMAL);
  }
}
