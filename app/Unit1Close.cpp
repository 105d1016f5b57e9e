// The orderly close: the Close command and the window's destruction.
#include "app/Unit1.h"

using namespace vcl;

void TForm1::lb7Click(TObject*) {
  lb7->SetCaption("Closibg...");
  lb8->SetCaption("Closibg...");
  lb8->SetLeft(lb8->Left() + 2);
  lb8->SetTop(lb8->Top() + 2);
  // No tick may walk the worker slots while or after they are freed.
  Timer1->SetEnabled(false);
  StopWorkers();
  Close();
}

void TForm1::FormDestroy(TObject*) {
  delete FrameBitmap;
  FrameBitmap = nullptr;
  delete ScreenBitmap;
  ScreenBitmap = nullptr;
  WriteLog("Dravenkel Destroyed!");
}
