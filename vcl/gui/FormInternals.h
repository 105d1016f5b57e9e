#pragma once
// The inside of a form: backing image, painting, window shape and mouse dispatch. Library use
// only (controls, the application, dialogs, the test driver).
#include <deque>
#include <memory>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/gui/Native.h"

namespace vcl {

class TForm::Impl : public native::WindowEvents {
 public:
  explicit Impl(TForm& form);
  ~Impl() override;

  // Painting. Areas are client coordinates.
  void Invalidate(const TRect& area);
  void Flush();
  // Paints `area` from the form's background up, or from control `start` up (an opaque
  // control covering the area; nothing under it is painted).
  void PaintArea(const TRect& area, TControl* start);
  void RepaintControl(TControl* control);
  void Present(const TRect& area, bool now);
  void UpdateShape();
  void ResizeFrame(int width, int height);

  // Controls.
  void RemoveControl(TControl* control);
  void ControlHidden(TControl* control);
  void UpdateCursor();
  void UpdateHover(TControl* now);
  void ReleaseCapture();

  // native::WindowEvents
  void NativeMouse(native::MouseKind kind, TMouseButton button, TShiftState shift, int x,
                   int y) override;
  void NativeLeave() override;
  void NativeActivated(bool active) override;
  void NativeCloseRequested() override;
  void NativeGeometry(int left, int top, int clientWidth, int clientHeight) override;
  void NativeFlush() override;
  std::string NativeHint(int x, int y, TRect& area) override;

  TForm& form;
  std::unique_ptr<native::Window> window;
  TBitmap frame;  // the backing image, client size
  TRect dirty;
  bool flushPosted = false;
  int paintDepth = 0;
  TControl* painting = nullptr;  // the control painting now, and where it may paint
  TRect paintClip;
  TControl* hover = nullptr;
  TControl* capture = nullptr;
  TControl* clicked = nullptr;
  TCursor cursorShown = crDefault;
  bool shownOnce = false;
  struct Geometry {
    int left, top, width, height;
  };
  std::deque<Geometry> pendingGeometry;  // asked of the desktop, not yet confirmed
  bool hasShape = false;
  std::vector<TRect> shape;
  long seeThrough = -1;
  int framesPresented = 0;
  int framesPresentedNow = 0;
};

struct FormAccess {
  static TForm::Impl& Of(TForm& form) { return *form.m_impl; }
  static const TForm::Impl& Of(const TForm& form) { return *form.m_impl; }
  static std::vector<TForm*>& LiveForms();
  static int& ModalLevel() { return Application->m_modalLevel; }
  // The native window object a dialog should be parented to, or nullptr.
  static void* DialogParent();
};

// Counts a modal dialog of the application for its lifetime; the stay-on-top forms give up
// their top-most state meanwhile (one nesting level), so the dialog shows above them.
class ModalScope {
 public:
  ModalScope() {
    ++FormAccess::ModalLevel();
    Application->NormalizeAllTopMosts();
  }
  ~ModalScope() {
    Application->RestoreTopMosts();
    --FormAccess::ModalLevel();
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

namespace detail {
// The window shape of `frame`: rectangles covering exactly the pixels that are not `key`, in
// y-x bands (rows with the same runs merged). Returns the number of `key` pixels.
long VisibleSpans(const TBitmap& frame, TColor key, std::vector<TRect>& rects);
}  // namespace detail

}  // namespace vcl
