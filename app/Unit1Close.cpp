// The orderly close: the Close command and the window's destruction.
#include "app/ErrorPoll.h"
#include "app/Monitor.h"
#include "app/Unit1.h"

using namespace vcl;

void TForm1::lb7Click(TObject*) {
  lb7->SetCaption("Closibg...");
  lb8->SetCaption("Closibg...");
  lb8->SetLeft(lb8->Left() + 2);
  lb8->SetTop(lb8->Top() + 2);
  // No tick may walk the worker slots while or after they are freed.
  Timer1->SetEnabled(false);
  StopWorkersForEnd(*this);
  // The last look at the counters, once no worker counts any more (one that did not stop
  // counted that): an error since the last tick is logged before the end.
  PollErrors(*this, [this](const std::string& line) {
    WriteLog(line);
    if (lb10->Tag() != 0) ShutdownSystem();
  });
  FreeWorkers();
  Close();
}

void TForm1::FormDestroy(TObject*) {
  delete FrameBitmap;
  FrameBitmap = nullptr;
  delete ScreenBitmap;
  ScreenBitmap = nullptr;
  WriteLog("Dravenkel Destroyed!");
}
