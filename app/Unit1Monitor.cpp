// The error monitor (one tick of Timer1), and the window's names for the event log and the
// automatic shutdown request.
#include "app/EventLog.h"
#include "app/Monitor.h"
#include "app/ScopeExit.h"
#include "app/Unit1.h"
#include "vcl/SysUtils.h"

using namespace vcl;

void TForm1::Timer1Timer(TObject*) {
  Timer1->SetEnabled(false);
  // On again at the end, also when a step fails part-way: monitoring never stops silently.
  ScopeExit timerOn([this] { Timer1->SetEnabled(true); });
  RenderLens();
  // A line (and, when armed, a shutdown request) for each worker whose count changed; the
  // totals on the labels; a beep when the grand total changed.
  MonitorTick(
      *this, LastErrorTotal, [this] { return AutoShutdownArmed(); },
      [this](const TErrorTotals& totals) {
        Label4->SetCaption(IntToStr(totals.Float));
        Label8->SetCaption(IntToStr(totals.Float));
        Label5->SetCaption(IntToStr(totals.Int));
        Label10->SetCaption(IntToStr(totals.Int));
      });
}

void TForm1::WriteLog(std::string message) {
  ::WriteLog(std::move(message));
}

void TForm1::ShutdownSystem() {
  ::ShutdownSystem();
}
