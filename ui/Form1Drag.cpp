// Dragging the window by its skin and its status texts: a press on a drag surface takes the
// origin, every move puts the window where the pointer went (kept on the screen) and renders
// the lens there, the release renders once more. Where the desktop places windows itself
// (Wayland) the press hands it the move: the lens renders at each move the window still
// hears of and at the release, which comes when the desktop's move ends.
#include "app/Unit1.h"
#include "ui/DragClamp.h"

using namespace vcl;

void TForm1::imMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  DragOriginX = X;
  DragOriginY = Y;
  Dragging = true;
  DesktopMoves = StartSystemMove();
}

void TForm1::imMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!Dragging) return;
  if (!DesktopMoves) {
    const ui::DragPoint to =
        ui::DragClamp({Left(), Top(), Width(), Height()}, {X, Y}, {DragOriginX, DragOriginY},
                      Screen->Width(), Screen->Height());
    MoveWindow(Handle(), to.X, to.Y, Width(), Height(), false);
  }
  RenderLens();
}

void TForm1::imMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  Dragging = false;
  DesktopMoves = false;
  RenderLens();
}
