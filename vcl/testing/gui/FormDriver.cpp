/*
 * Turns a test's simple calls into the form's native entry points, reached through FormAccess, and
 * reads results straight from the form's internal state. Pointer calls pass through Mouse, which
 * keeps the held buttons between calls, so presses and releases must be paired. The form is held
 * by reference and must outlive the driver.
 */
#include "vcl/testing/FormDriver.h"

#include "vcl/gui/FormInternals.h"

namespace vcl {

struct TimerAccess {
  static void Tick(TTimer& timer) { timer.Tick(); }
};

namespace {
TShiftState ButtonBit(TMouseButton b) {
  return b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
}
}  // namespace

// The button set changes before dispatch, so a press reports its own button in Shift and a release
// no longer does. With left held, pressing right sends ssLeft | ssRight; releasing left then sends
// ssRight alone.
void FormDriver::Mouse(int kind, int x, int y, TMouseButton button, TShiftState keys) {
  auto k = native::MouseKind(kind);
  if (k == native::MouseKind::Down) m_buttons |= ButtonBit(button);
  if (k == native::MouseKind::Up) m_buttons &= ~ButtonBit(button);
  FormAccess::Of(m_form).NativeMouse(k, button, keys | m_buttons, x, y);
}

void FormDriver::MouseDown(int x, int y, TMouseButton button, TShiftState keys) {
  Mouse(int(native::MouseKind::Down), x, y, button, keys);
}

void FormDriver::MouseMove(int x, int y, TShiftState keys) {
  // mbLeft only fills the parameter; a move leaves m_buttons alone, and Shift carries the buttons
  // really held.
  Mouse(int(native::MouseKind::Move), x, y, mbLeft, keys);
}

void FormDriver::MouseUp(int x, int y, TMouseButton button, TShiftState keys) {
  Mouse(int(native::MouseKind::Up), x, y, button, keys);
}

void FormDriver::Click(int x, int y, TMouseButton button) {
  // The move comes first so the form has seen the pointer at this point before the press.
  MouseMove(x, y);
  MouseDown(x, y, button);
  MouseUp(x, y, button);
}

void FormDriver::LeaveWindow() {
  FormAccess::Of(m_form).NativeLeave();
}
void FormDriver::Activate() {
  FormAccess::Of(m_form).NativeActivated(true);
}
void FormDriver::Deactivate() {
  FormAccess::Of(m_form).NativeActivated(false);
}

void FormDriver::ActivateApplication() {
  // Goes to the Application's own event with Application as sender; the driven form's
  // NativeActivated is not called.
  Application->Dispatch(Application->OnActivate, Application);
}

void FormDriver::DeactivateApplication() {
  Application->Dispatch(Application->OnDeactivate, Application);
}

void FormDriver::Tick(TTimer& timer) {
  TimerAccess::Tick(timer);
}

void FormDriver::ProcessEvents(int milliseconds) {
  native::ProcessEvents(milliseconds);
}

TControl* FormDriver::MouseTarget() const {
  const auto& impl = FormAccess::Of(m_form);
  // Capture wins over hover, so a drag keeps its control even when the pointer is over another.
  return impl.capture ? impl.capture : impl.hover;
}

TControl* FormDriver::Hovered() const {
  return FormAccess::Of(m_form).hover;
}

TCursor FormDriver::CursorShown() const {
  return FormAccess::Of(m_form).cursorShown;
}

std::string FormDriver::HintAt(int x, int y) const {
  TRect area;
  return FormAccess::Of(m_form).NativeHint(x, y, area);
}

const TBitmap& FormDriver::Frame() const {
  return FormAccess::Of(m_form).frame;
}

int FormDriver::FramesPresented() const {
  return FormAccess::Of(m_form).framesPresented;
}

int FormDriver::FramesPresentedAtOnce() const {
  return FormAccess::Of(m_form).framesPresentedNow;
}

long FormDriver::SeeThroughPixels() const {
  const auto& impl = FormAccess::Of(m_form);
  // -1 keeps "no shape" apart from 0, a shaped window with no see-through pixel.
  return impl.hasShape ? impl.seeThrough : -1;
}

}  // namespace vcl
