// The window's presentation handlers: the lens and its painting, dragging, the label
// buttons' hover looks, the about panel, minimising to the tray and the web link.
// Until the lens is built, the paint box shows the bare skin that start-up drew into
// FrameBitmap, and the other handlers do nothing.
#include "app/Unit1.h"

using namespace vcl;

void TForm1::RenderLens() {}

void TForm1::pbPaint(TObject*) {
  if (FrameBitmap) pb->Canvas()->Draw(0, 0, FrameBitmap);
}

void TForm1::FormShow(TObject*) {
  RenderLens();
}

void TForm1::FormActivate(TObject*) {
  RenderLens();
}

void TForm1::FormAlignPosition(TObject*, TControl*, int&, int&, int&, int&, TRect&) {
  RenderLens();
}

void TForm1::imMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TForm1::imMouseMove(TObject*, TShiftState, int, int) {}
void TForm1::imMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}

void TForm1::lb5Click(TObject*) {}
void TForm1::Label16Click(TObject*) {}
void TForm1::SpeedButton1Click(TObject*) {}
void TForm1::tiClick(TObject*) {}

void TForm1::lb10MouseEnter(TObject*) {}
void TForm1::lb10MouseLeave(TObject*) {}
void TForm1::lbut2MouseEnter(TObject*) {}
void TForm1::lbut2MouseLeave(TObject*) {}
void TForm1::lbut4MouseEnter(TObject*) {}
void TForm1::lbut4MouseLeave(TObject*) {}
void TForm1::lb6MouseEnter(TObject*) {}
void TForm1::lb6MouseLeave(TObject*) {}
void TForm1::lb8MouseEnter(TObject*) {}
void TForm1::lb8MouseLeave(TObject*) {}
void TForm1::SpeedButton1MouseEnter(TObject*) {}
void TForm1::SpeedButton1MouseLeave(TObject*) {}
void TForm1::SpeedButton2MouseEnter(TObject*) {}
void TForm1::SpeedButton2MouseLeave(TObject*) {}
