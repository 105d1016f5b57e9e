/*
 * Ties a control to the form that shows it. A control has no pixels of its own: its canvas target
 * maps drawing onto the form's frame, shifted to the control's position. Setters store a changed
 * value and then ask the form for a repaint or a cursor update; without a parent the value is just
 * stored. Invalidate leaves painting to a later flush, while Repaint has it done at once.
 */
#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/gui/CanvasTarget.h"
#include "vcl/gui/FormInternals.h"
#include "vcl/gui/Native.h"

namespace vcl {

// A control's canvas draws on its form's backing image, at the control's place, clipped to
// the control (and, while its form paints it, to the area being painted).
class TControl::Target : public detail::CanvasTarget {
 public:
  explicit Target(TControl& control) : m_control(control) {}
  bool Surface(native::Surface& s, int& originX, int& originY) override {
    TForm* form = m_control.m_parent;
    if (!form) return false;
    TForm::Impl& impl = FormAccess::Of(*form);
    if (impl.frame.Empty()) return false;
    s.bits = impl.frame.ScanLine(0);
    s.width = impl.frame.Width();
    s.height = impl.frame.Height();
    s.stride = impl.frame.Stride();
    TRect bounds = Intersect(m_control.BoundsRect(), Rect(0, 0, s.width, s.height));
    // Only the control being painted gets the narrower clip; another control drawn on meanwhile
    // keeps its full bounds.
    s.clip = impl.painting == &m_control ? Intersect(bounds, impl.paintClip) : bounds;
    originX = m_control.m_left;
    originY = m_control.m_top;
    return true;
  }
  void Changed(const TRect& rect) override {
    // Drawing outside a paint pass shows at once, as drawing on a window does; the next
    // paint of that area replaces it.
    TForm* form = m_control.m_parent;
    // During a paint pass nothing is presented here, because the form presents the whole area once
    // the pass ends.
    if (form && FormAccess::Of(*form).paintDepth == 0) FormAccess::Of(*form).Present(rect, false);
  }

 private:
  TControl& m_control;
};

// An owner that is a form also becomes the parent; with another owner the control stays unparented
// until SetParent is called. A font change has to reach TextChanged as well as the repaint, since
// it alters text measurements.
TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      m_font([this] {
        TextChanged();
        Invalidate();
      }),
      m_target(std::make_unique<Target>(*this)),
      m_canvas(std::make_unique<TCanvas>(m_target.get())) {
  if (auto* form = dynamic_cast<TForm*>(AOwner)) SetParent(form);
}

TControl::~TControl() {
  // Takes the control out of the form's list and its mouse state, which would otherwise keep
  // pointers to a destroyed object.
  SetParent(nullptr);
}

void TControl::SetParent(TForm* parent) {
  if (parent == m_parent) return;
  if (m_parent) {
    FormAccess::Of(*m_parent).RemoveControl(this);
    m_parent = nullptr;
  }
  if (parent) {
    m_parent = parent;
    // New controls go to the end of the list, which is painted last and searched first for the
    // mouse: on top.
    parent->m_controls.push_back(this);
    Invalidate();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == m_left && top == m_top && width == m_width && height == m_height) return;
  TRect old = BoundsRect();
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  if (m_parent && m_visible) {
    // The old area needs painting too, to restore what the control no longer covers.
    FormAccess::Of(*m_parent).Invalidate(old);
    FormAccess::Of(*m_parent).Invalidate(BoundsRect());
  }
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint q{m_left + p.X, m_top + p.Y};
  return m_parent ? m_parent->ClientToScreen(q) : q;
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint q = m_parent ? m_parent->ScreenToClient(p) : p;
  return {q.X - m_left, q.Y - m_top};
}

void TControl::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (!m_parent) return;
  // Goes to the form directly because the control's own Invalidate does nothing once m_visible is
  // false, and hiding must still uncover what lies behind.
  FormAccess::Of(*m_parent).Invalidate(BoundsRect());
  if (!visible) FormAccess::Of(*m_parent).ControlHidden(this);
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == m_caption) return;
  m_caption = caption;
  TextChanged();
  Invalidate();
}

void TControl::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  Invalidate();
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == m_cursor) return;
  m_cursor = cursor;
  // The form decides whether this control's cursor is the one to show now.
  if (m_parent) FormAccess::Of(*m_parent).UpdateCursor();
}

void TControl::Invalidate() {
  if (m_parent && m_visible) FormAccess::Of(*m_parent).Invalidate(BoundsRect());
}

void TControl::Repaint() {
  if (m_parent && m_visible) FormAccess::Of(*m_parent).RepaintControl(this);
}

// Flushes everything pending on the form, not just this control's area.
void TControl::Update() {
  if (m_parent) m_parent->Update();
}

void TControl::Paint(TCanvas&) {}

bool TControl::HitTest(int x, int y) const {
  return ClientRect().Contains(x, y);
}

TCanvas& TControl::ControlCanvas() {
  return *m_canvas;
}

TSize TControl::MeasureText(const TFont& font, const std::string& text) {
  return native::TextExtent(font, text, 0);
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

}  // namespace vcl
