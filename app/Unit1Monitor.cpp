// The error monitor (one tick of Timer1) and the automatic shutdown request.
#include "app/ErrorPoll.h"
#include "app/ScopeExit.h"
#include "app/Unit1.h"
#include "vcl/SysUtils.h"

using namespace vcl;

void TForm1::Timer1Timer(TObject*) {
  Timer1->SetEnabled(false);
  // On again at the end, also when a step fails part-way: monitoring never stops silently.
  ScopeExit timerOn([this] { Timer1->SetEnabled(true); });
  RenderLens();
  RenewFaultNotice();

  // A line (and, when armed, a shutdown request) for each worker whose count changed.
  const TErrorTotals totals = PollErrors(*this, [this](const std::string& line) {
    WriteLog(line);
    if (lb10->Tag() != 0) ShutdownSystem();
  });

  Label4->SetCaption(IntToStr(totals.Float));
  Label8->SetCaption(IntToStr(totals.Float));
  Label5->SetCaption(IntToStr(totals.Int));
  Label10->SetCaption(IntToStr(totals.Int));

  const std::int32_t total = totals.Grand();
  if (total != LastErrorTotal) outside().MessageBeep(MB_ICONWARNING);
  LastErrorTotal = total;
}

void TForm1::ShutdownSystem() {
  // Windows first enables the shutdown privilege in the process token. Linux has no such
  // step: the system's policy (polkit) decides whether this user may power off, so the
  // request goes straight out. No result is examined; a refused request is silent.
  outside().RequestShutdown("Dravenkel found error in CPU/FPU! System will be shutdown.");
}
