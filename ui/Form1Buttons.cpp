// The label buttons' and speed buttons' hover looks, the About command with its panel, the
// web link, minimising to the tray and coming back from it.
#include "app/Unit1.h"
#include "ui/ToggleButton.h"
#include "vcl/ShowWindow.h"
#include "vcl/TrayIcon.h"

#ifndef DRAVENKEL_WEB_ADDRESS
#error "DRAVENKEL_WEB_ADDRESS (the maker's web address) is a build setting"
#endif

using namespace vcl;

namespace {

// The pointer over any control of a pair (or a speed button) turns its face lime; leaving
// turns it red, whatever the button's state.
void Hover(TControl* face) {
  face->Font()->SetColor(clLime);
}
void Rest(TControl* face) {
  face->Font()->SetColor(clRed);
}

// The panel the About command opens below the skin.
constexpr int AboutPanelHeight = 150;

}  // namespace

void TForm1::lb10MouseEnter(TObject*) {
  Hover(lb10);
}
void TForm1::lb10MouseLeave(TObject*) {
  Rest(lb10);
}
void TForm1::lbut2MouseEnter(TObject*) {
  Hover(lbut2);
}
void TForm1::lbut2MouseLeave(TObject*) {
  Rest(lbut2);
}
void TForm1::lbut4MouseEnter(TObject*) {
  Hover(lbut4);
}
void TForm1::lbut4MouseLeave(TObject*) {
  Rest(lbut4);
}
void TForm1::lb6MouseEnter(TObject*) {
  Hover(lb6);
}
void TForm1::lb6MouseLeave(TObject*) {
  Rest(lb6);
}
void TForm1::lb8MouseEnter(TObject*) {
  Hover(lb8);
}
void TForm1::lb8MouseLeave(TObject*) {
  Rest(lb8);
}
void TForm1::SpeedButton1MouseEnter(TObject*) {
  Hover(SpeedButton1);
}
void TForm1::SpeedButton1MouseLeave(TObject*) {
  Rest(SpeedButton1);
}
void TForm1::SpeedButton2MouseEnter(TObject*) {
  Hover(SpeedButton2);
}
void TForm1::SpeedButton2MouseLeave(TObject*) {
  Rest(SpeedButton2);
}

// About: the window, the paint box and the frame grow at the bottom by the panel's height,
// and shrink back to the skin's height (absolute, whatever happened meanwhile). The next
// monitor tick renders the lens over the new size.
void TForm1::lb5Click(TObject*) {
  if (ui::PressToggle(*lb5, *lb6) != 0) {
    SetHeight(Height() + AboutPanelHeight);
    pb->SetHeight(pb->Height() + AboutPanelHeight);
    FrameBitmap->SetHeight(pb->Height());
  } else {
    SetHeight(im->Height());
    pb->SetHeight(im->Height());
    FrameBitmap->SetHeight(im->Height());
  }
}

// Opens the maker's page with the desktop's default browser; the result is not examined.
void TForm1::Label16Click(TObject*) {
  outside().OpenUrl(DRAVENKEL_WEB_ADDRESS);
}

// Hides the window to the tray icon. Where the desktop has no notification area the icon
// cannot bring it back, so the window is minimised instead (the task bar or dock can).
void TForm1::SpeedButton1Click(TObject*) {
  if (outside().SystemTrayAvailable())
    Hide();
  else
    ShowWindow(Handle(), SW_MINIMIZE);
}

// A left click on the tray icon: the window shows again where it was, in front.
void TForm1::tiClick(TObject*) {
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  Show();
  BringToFront();
}
