#pragma once
// Drives a form's own event dispatch in tests, without a real mouse, window manager or clock:
// the same entry points the desktop backend calls. Link vcl_gui_testing. Run tests offscreen
// (QT_QPA_PLATFORM=offscreen) with a vcl::TestOutside installed before Application->Initialize.
//
//   vcl::TestOutside outside;          // dialogs answered from a script, nothing reaches out
//   vcl::Application->Initialize();
//   TForm1* form; vcl::Application->CreateForm(form);
//   vcl::FormDriver drive(*form);
//   drive.MouseDown(40, 110);          // client coordinates of the form
//   drive.MouseMove(700, 10);          // captured by the pressed control, even outside
//   drive.MouseUp(700, 10);
//   drive.Tick(*form->Timer1);         // one OnTimer, as the event loop would deliver it
//   EXPECT_EQ(drive.Frame().ScanLine(0)[0], 0);
#include <cstdint>
#include <string>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace vcl {

class FormDriver {
 public:
  explicit FormDriver(TForm& form) : m_form(form) {}

  // Pointer events at client coordinates of the form (may lie outside it). The driver keeps
  // the buttons held and adds them to Shift (ssLeft, ssRight, ssMiddle) as the desktop does.
  void MouseDown(int x, int y, TMouseButton button = mbLeft, TShiftState keys = 0);
  void MouseMove(int x, int y, TShiftState keys = 0);
  void MouseUp(int x, int y, TMouseButton button = mbLeft, TShiftState keys = 0);
  // MouseMove to (x, y), then a press and release of `button` there.
  void Click(int x, int y, TMouseButton button = mbLeft);
  // The pointer leaves the window (no button held).
  void LeaveWindow();
  // The desktop gives the window the focus, or takes it away.
  void Activate();
  void Deactivate();
  // The application as a whole becomes active or inactive.
  void ActivateApplication();
  void DeactivateApplication();

  // One tick of `timer`, exactly as the event loop delivers it: OnTimer through the dispatch
  // point when the timer is enabled, nothing when it is not.
  void Tick(TTimer& timer);
  // Lets the event loop run for about `milliseconds` (0: what is waiting now).
  void ProcessEvents(int milliseconds = 0);

  // The control that gets the mouse now: the one capturing it, else the one under the
  // pointer (nullptr: none).
  TControl* MouseTarget() const;
  // The control between its enter and leave (nullptr: none).
  TControl* Hovered() const;
  // The cursor the window shows now.
  TCursor CursorShown() const;
  // The tooltip text for client point (x, y), empty when none would show.
  std::string HintAt(int x, int y) const;

  // The form's backing image as last painted (what the window shows).
  const TBitmap& Frame() const;
  // Frames shown to the window so far, and how many of them were shown at once (by Repaint,
  // Update or the event loop's paint) rather than left to the window to show later.
  int FramesPresented() const;
  int FramesPresentedAtOnce() const;
  // The window's shape: the number of see-through pixels in the last frame shown, or -1 when
  // the window has no shape (no TransparentColor).
  long SeeThroughPixels() const;

 private:
  void Mouse(int kind, int x, int y, TMouseButton button, TShiftState keys);
  TForm& m_form;
  TShiftState m_buttons = 0;
};

}  // namespace vcl
