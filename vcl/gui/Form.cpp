/*
 * Runs a form: its window state and geometry, the painting of its controls and the routing of
 * mouse events. Invalidated areas merge into one dirty rectangle; a flush paints it into the frame
 * image, back to front, and presents it to the window. Desktop events enter through the Native
 * methods and reach handlers through Application->Dispatch. Handlers may hide, move or remove
 * controls, so a control is looked up in the form's list again before it is used after one has
 * run.
 */
#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/gui/FormInternals.h"

namespace vcl {
namespace {

bool Contains(const TRect& outer, const TRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

std::vector<TForm*>& FormAccess::LiveForms() {
  static std::vector<TForm*> forms;
  return forms;
}

void* FormAccess::DialogParent() {
  TForm* main = Application->MainForm();
  if (main && main->Visible()) return Of(*main).window->NativeObject();
  return nullptr;
}

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), m_font([this] { Invalidate(); }) {
  // Must come before Impl, whose constructor creates the native window.
  native::EnsureEventLoop();
  m_impl = std::make_unique<Impl>(*this);
  m_impl->window->SetStyle(false, false);
  FormAccess::LiveForms().push_back(this);
}

TForm::~TForm() {
  // Done here rather than left to the base destructor: owned controls detach themselves through
  // RemoveControl, which needs m_impl and m_controls still alive.
  DestroyComponents();
  // Controls placed here but owned elsewhere stay alive without a parent.
  for (TControl* c : m_controls) c->m_parent = nullptr;
  m_controls.clear();
  auto& live = FormAccess::LiveForms();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  Application->FormDestroyed(this);
}

void TForm::BeforeDestruction() {
  // Keeps OnDestroy from being dispatched twice.
  if (m_destroying) return;
  m_destroying = true;
  Application->Dispatch(OnDestroy, this);
}

void TForm::SetBorderStyle(TBorderStyle style) {
  if (style == m_borderStyle) return;
  m_borderStyle = style;
  m_impl->window->SetStyle(style == bsNone, m_formStyle == fsStayOnTop);
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == m_formStyle) return;
  m_formStyle = style;
  m_impl->window->SetStyle(m_borderStyle == bsNone, style == fsStayOnTop);
}

void TForm::SetAlphaBlend(bool on) {
  m_alphaBlend = on;
  m_impl->window->SetOpacity(on ? m_alphaBlendValue / 255.0 : 1.0);
}

void TForm::SetAlphaBlendValue(int value) {
  m_alphaBlendValue = std::clamp(value, 0, 255);
  // Applies the stored value again; while blending is off the window stays fully opaque.
  SetAlphaBlend(m_alphaBlend);
}

void TForm::SetTransparentColor(bool on) {
  if (on == m_transparentColor) return;
  m_transparentColor = on;
  m_impl->UpdateShape();
}

void TForm::SetTransparentColorValue(TColor color) {
  if (color == m_transparentColorValue) return;
  m_transparentColorValue = color;
  m_impl->UpdateShape();
}

void TForm::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  Invalidate();
}

void TForm::SetCaption(const std::string& caption) {
  m_caption = caption;
  m_impl->window->SetTitle(caption);
}

// Only the client size is stored. The outer size adds the current margins: a 300 pixel client area
// with margins of 4 and 4 is 308 wide.
int TForm::Width() const {
  TRect m = m_impl->window->FrameMargins();
  return m_clientWidth + m.Left + m.Right;
}

int TForm::Height() const {
  TRect m = m_impl->window->FrameMargins();
  return m_clientHeight + m.Top + m.Bottom;
}

void TForm::SetClientWidth(int width) {
  TRect m = m_impl->window->FrameMargins();
  SetBounds(m_left, m_top, width + m.Left + m.Right, Height());
}

void TForm::SetClientHeight(int height) {
  TRect m = m_impl->window->FrameMargins();
  SetBounds(m_left, m_top, Width(), height + m.Top + m.Bottom);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  TRect m = m_impl->window->FrameMargins();
  // A size smaller than the margins gives an empty client area, not a negative one.
  int cw = std::max(0, width - m.Left - m.Right);
  int ch = std::max(0, height - m.Top - m.Bottom);
  if (left == m_left && top == m_top && cw == m_clientWidth && ch == m_clientHeight) return;
  if (cw != m_clientWidth || ch != m_clientHeight) {
    m_impl->frame.SetSize(cw, ch);  // throws for an impossible size before anything changed
    m_clientWidth = cw;
    m_clientHeight = ch;
    m_impl->ResizeFrame(cw, ch);
  }
  m_left = left;
  m_top = top;
  auto& pending = m_impl->pendingGeometry;
  // Recorded before the window is told, so that NativeGeometry can recognize the confirmation even
  // if it arrives during the call.
  pending.push_back({left, top, cw, ch});
  // Bounds the list should confirmations fail to arrive; the oldest request goes first.
  if (pending.size() > 64) pending.pop_front();
  m_impl->window->SetGeometry(left, top, cw, ch);
}

TPoint TForm::ClientToScreen(TPoint p) const {
  TRect m = m_impl->window->FrameMargins();
  return {m_left + m.Left + p.X, m_top + m.Top + p.Y};
}

TPoint TForm::ScreenToClient(TPoint p) const {
  TRect m = m_impl->window->FrameMargins();
  return {p.X - m_left - m.Left, p.Y - m_top - m.Top};
}

void TForm::SetVisible(bool visible) {
  if (visible)
    Show();
  else
    Hide();
}

void TForm::Show() {
  if (!m_visible) {
    // Set before OnShow so that a Show call inside the handler does not dispatch it again, and a
    // Hide call can be noticed below.
    m_visible = true;
    Application->Dispatch(OnShow, this);
    if (!m_visible) return;  // OnShow hid it again
    if (!m_impl->shownOnce) {
      m_impl->shownOnce = true;
      // Centering happens on the first showing only, so later ones keep the form's position. An
      // 800 pixel form on a 1920 pixel screen gets left = 560.
      if (m_position == poScreenCenter || m_position == poDesktopCenter) {
        int sw = Screen->Width(), sh = Screen->Height();
        if (sw > 0 && sh > 0)
          SetBounds(std::max(0, (sw - Width()) / 2), std::max(0, (sh - Height()) / 2), Width(),
                    Height());
      }
    }
    // Painting and shape come before the window is made visible, so that it does not appear with
    // outdated contents.
    m_impl->Flush();
    m_impl->UpdateShape();
    m_impl->window->SetVisible(true);
  }
  BringToFront();
}

void TForm::Hide() {
  if (!m_visible) return;
  m_visible = false;
  m_impl->ReleaseCapture();
  m_impl->UpdateHover(nullptr);
  m_impl->window->SetVisible(false);
  Application->Dispatch(OnHide, this);
}

// Closing only hides the form and does not delete it; closing the main form is also reported to
// the application.
void TForm::Close() {
  Hide();
  if (Application->MainForm() == this) Application->MainFormClosed();
}

void TForm::BringToFront() {
  if (m_visible) m_impl->window->Raise(true);
}

bool TForm::StartSystemMove() {
  return m_visible && m_impl->window->StartSystemMove();
}

std::uintptr_t TForm::Handle() {
  return m_impl->window->Handle();
}

TControl* TForm::ControlAtPos(TPoint p) const {
  // Searches backwards because later controls are painted over earlier ones: the topmost hit wins.
  for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
    TControl* c = *it;
    if (c->Visible() && c->BoundsRect().Contains(p.X, p.Y) &&
        c->HitTest(p.X - c->Left(), p.Y - c->Top()))
      return c;
  }
  return nullptr;
}

void TForm::Invalidate() {
  m_impl->Invalidate(ClientRect());
}

void TForm::Repaint() {
  // Cleared before painting, so areas that handlers invalidate meanwhile stay pending.
  m_impl->dirty = {};
  m_impl->PaintArea(ClientRect(), nullptr);
  m_impl->Present(ClientRect(), true);
}

void TForm::Update() {
  m_impl->Flush();
}

// ---- TForm::Impl: painting ----

TForm::Impl::Impl(TForm& f) : form(f), window(native::CreateWindow(*this)) {
  frame.SetPixelFormat(pf24bit);
}

TForm::Impl::~Impl() = default;

void TForm::Impl::Invalidate(const TRect& area) {
  TRect r = Intersect(area, form.ClientRect());
  if (r.IsEmpty()) return;
  // The union is a bounding box: (0, 0, 10, 10) and (50, 50, 60, 60) become (0, 0, 60, 60).
  dirty = Union(dirty, r);
  // One posted flush serves all invalidations made before it runs.
  if (!flushPosted) {
    flushPosted = true;
    window->PostFlush();
  }
}

void TForm::Impl::Flush() {
  if (dirty.IsEmpty()) return;
  TRect area = dirty;
  // Emptied before PaintArea, or an Invalidate from a paint handler would be wiped out afterwards.
  dirty = {};
  PaintArea(area, nullptr);
  Present(area, true);
}

void TForm::Impl::NativeFlush() {
  // Reset first, so that an Invalidate during this flush can post the next one. A direct Flush
  // leaves the flag alone; the posted one then finds nothing dirty and returns.
  flushPosted = false;
  Flush();
}

// Paints the requested area into the frame without presenting it. With `start` given, painting
// begins at that control and leaves out the background and everything below it; otherwise the
// starting point is worked out here.
void TForm::Impl::PaintArea(const TRect& requested, TControl* start) {
  TRect area = Intersect(requested, form.ClientRect());
  if (area.IsEmpty()) return;
  // Painting handlers may add or remove controls: work on a copy and skip the removed.
  std::vector<TControl*> controls = form.m_controls;
  std::size_t first = 0;
  if (start) {
    first = std::size_t(std::find(controls.begin(), controls.end(), start) - controls.begin());
    if (first == controls.size()) return;
  } else {
    bool covered = false;
    // Looks from the top for an opaque control that covers the whole area, since nothing beneath
    // it would show. With A, B, C in the list and B covering, painting starts at index 1 and the
    // background is skipped.
    for (std::size_t i = controls.size(); i-- > 0;) {
      TControl* c = controls[i];
      if (c->Visible() && (c->ControlStyle() & csOpaque) && Contains(c->BoundsRect(), area)) {
        first = i;
        covered = true;
        break;
      }
    }
    if (!covered && form.m_color != clNone) {
      TCanvas& canvas = *frame.Canvas();
      canvas.Brush()->SetStyle(bsSolid);
      canvas.Brush()->SetColor(form.m_color);
      canvas.FillRect(area);
    }
  }
  // A counter, not a flag, because a handler may call Repaint and start a pass within this one.
  ++paintDepth;
  for (std::size_t i = first; i < controls.size(); ++i) {
    TControl* c = controls[i];
    // The copied pointer may belong to a deleted control, so it is only compared with the current
    // list before use.
    if (std::find(form.m_controls.begin(), form.m_controls.end(), c) == form.m_controls.end())
      continue;
    if (!c->Visible()) continue;
    TRect clip = Intersect(area, c->BoundsRect());
    if (clip.IsEmpty()) continue;
    // Saved and restored around the handler so that a nested pass does not leave the outer control
    // with the wrong clip.
    TControl* outerPainting = painting;
    TRect outerClip = paintClip;
    painting = c;
    paintClip = clip;
    Application->Dispatch([c] { c->Paint(c->ControlCanvas()); });
    painting = outerPainting;
    paintClip = outerClip;
  }
  --paintDepth;
}

void TForm::Impl::RepaintControl(TControl* control) {
  TRect area = Intersect(control->BoundsRect(), form.ClientRect());
  if (area.IsEmpty()) return;
  // An opaque control hides what is below it, so painting can start there; any other needs the
  // background and lower controls redrawn first.
  PaintArea(area, (control->ControlStyle() & csOpaque) ? control : nullptr);
  Present(area, true);
}

void TForm::Impl::Present(const TRect& area, bool now) {
  TRect r = Intersect(area, form.ClientRect());
  if (r.IsEmpty()) return;
  // The shape follows the frame's pixels, so it is brought up to date before they are shown.
  UpdateShape();
  ++framesPresented;
  if (now) ++framesPresentedNow;
  window->Present(frame, r, now);
}

void TForm::Impl::UpdateShape() {
  if (!form.m_transparentColor) {
    if (hasShape) window->SetShape(nullptr);
    hasShape = false;
    shape.clear();
    seeThrough = -1;
    return;
  }
  std::vector<TRect> rects;
  seeThrough = detail::VisibleSpans(frame, form.m_transparentColorValue, rects);
  // Spans alone cannot decide this: with no visible pixel at first, both lists are empty, yet the
  // window has no shape set.
  if (hasShape && rects == shape) return;
  shape = std::move(rects);
  hasShape = true;
  window->SetShape(&shape);
}

void TForm::Impl::ResizeFrame(int width, int height) {
  frame.SetSize(width, height);
  // Drops the part of the pending area that lies outside the new size; the whole client area is
  // then invalidated.
  dirty = Intersect(dirty, Rect(0, 0, width, height));
  Invalidate(Rect(0, 0, width, height));
}

// ---- TForm::Impl: geometry and state from the desktop ----

void TForm::Impl::NativeGeometry(int left, int top, int clientWidth, int clientHeight) {
  // The desktop confirms our requests in order, possibly late: a confirmation of an older
  // request must not undo a newer one. Anything we did not ask for is the desktop's move.
  auto it = std::find_if(pendingGeometry.begin(), pendingGeometry.end(), [&](const Geometry& g) {
    return g.left == left && g.top == top && g.width == clientWidth && g.height == clientHeight;
  });
  if (it != pendingGeometry.end()) {
    // Confirming a request also settles the older ones. With A, B and C pending, a report of B
    // removes A and B and is then ignored because C is still to come; a report of C is applied.
    pendingGeometry.erase(pendingGeometry.begin(), it + 1);
    if (!pendingGeometry.empty()) return;
  } else {
    pendingGeometry.clear();
  }
  form.m_left = left;
  form.m_top = top;
  if (clientWidth != form.m_clientWidth || clientHeight != form.m_clientHeight) {
    form.m_clientWidth = clientWidth;
    form.m_clientHeight = clientHeight;
    ResizeFrame(clientWidth, clientHeight);
  }
}

void TForm::Impl::NativeActivated(bool active) {
  if (active == form.m_active) return;
  form.m_active = active;
  Application->Dispatch(active ? form.OnActivate : form.OnDeactivate, &form);
}

void TForm::Impl::NativeCloseRequested() {
  form.Close();
}

std::string TForm::Impl::NativeHint(int x, int y, TRect& area) {
  TControl* c = form.ControlAtPos({x, y});
  if (!c || !c->ShowHint() || c->Hint().empty()) return {};
  area = c->BoundsRect();
  return c->Hint();
}

// ---- TForm::Impl: controls and the mouse ----

void TForm::Impl::RemoveControl(TControl* control) {
  auto& list = form.m_controls;
  list.erase(std::remove(list.begin(), list.end(), control), list.end());
  if (control->Visible()) Invalidate(control->BoundsRect());
  // Drops the capture, click, hover and painting pointers to the control, which may be about to be
  // destroyed.
  ControlHidden(control);
}

void TForm::Impl::ControlHidden(TControl* control) {
  // Only state is cleared here, with no handler or PressedChanged call, since a control's
  // destructor also comes this way.
  if (capture == control) {
    capture = nullptr;
    control->m_pressed = false;
  }
  if (clicked == control) clicked = nullptr;
  if (hover == control) {
    hover = nullptr;
    control->m_mouseInControl = false;
  }
  if (painting == control) painting = nullptr;
  UpdateCursor();
}

void TForm::Impl::UpdateCursor() {
  // The capturing control comes first, so its cursor stays while the mouse is dragged across
  // others.
  TControl* c = capture ? capture : hover;
  TCursor cursor = c ? c->Cursor() : crDefault;
  if (cursor == cursorShown) return;
  cursorShown = cursor;
  window->SetCursor(cursor);
}

void TForm::Impl::UpdateHover(TControl* now) {
  if (now == hover) return;
  // The leave of the old control comes before the enter of the new one. A handler may
  // remove controls; ControlHidden then clears what it pointed at.
  if (TControl* old = hover) {
    // Cleared before the handler runs, so that a nested call does not send the same leave again.
    hover = nullptr;
    old->m_mouseInControl = false;
    Application->Dispatch(old->OnMouseLeave, old);
    if (std::find(form.m_controls.begin(), form.m_controls.end(), old) != form.m_controls.end())
      Application->Dispatch([old] { old->MouseLeft(); });
  }
  if (now &&
      std::find(form.m_controls.begin(), form.m_controls.end(), now) != form.m_controls.end()) {
    hover = now;
    now->m_mouseInControl = true;
    Application->Dispatch(now->OnMouseEnter, now);
    // OnMouseEnter may have removed the control or moved the hover on; then it is not touched
    // again.
    if (hover == now) Application->Dispatch([now] { now->MouseEntered(); });
  }
  UpdateCursor();
}

void TForm::Impl::ReleaseCapture() {
  if (TControl* c = capture) {
    // Cleared before PressedChanged, so that a nested call finds no capture left to release.
    capture = nullptr;
    c->m_pressed = false;
    Application->Dispatch([c] { c->PressedChanged(false); });
  }
  clicked = nullptr;
}

void TForm::Impl::NativeLeave() {
  // A captured drag may leave the window without losing its hover state.
  if (!capture) UpdateHover(nullptr);
}

void TForm::Impl::NativeMouse(native::MouseKind kind, TMouseButton button, TShiftState shift, int x,
                              int y) {
  using native::MouseKind;
  const bool shown = form.m_visible;
  UpdateHover(form.ControlAtPos({x, y}));
  TControl* target = capture ? capture : hover;
  if (!target) {
    // Releasing over bare form forgets the pressed control, so a later release over it cannot
    // count as a click.
    if (kind == MouseKind::Up && button == mbLeft) ReleaseCapture();
    return;
  }
  // Positions are relative to the target: x = 55 over a control at 40 gives 15. With capture they
  // can be negative or beyond its size.
  const int cx = x - target->Left(), cy = y - target->Top();
  auto alive = [this](TControl* c) {
    return std::find(form.m_controls.begin(), form.m_controls.end(), c) != form.m_controls.end();
  };
  switch (kind) {
    case MouseKind::Move:
      Application->Dispatch(target->OnMouseMove, target, shift, cx, cy);
      break;
    case MouseKind::Down:
      if (button == mbLeft && !capture) {
        if (target->ControlStyle() & csCaptureMouse) {
          capture = target;
          target->m_pressed = true;
          Application->Dispatch([target] { target->PressedChanged(true); });
        }
        // PressedChanged may have removed the target, hence the check before it is remembered for
        // the click.
        if (alive(target) && (target->ControlStyle() & csClickEvents)) clicked = target;
      }
      if (alive(target)) Application->Dispatch(target->OnMouseDown, target, button, shift, cx, cy);
      break;
    case MouseKind::Up: {
      bool click = false;
      if (button == mbLeft) {
        // Worked out before ReleaseCapture, which clears `clicked`. The bounds test matters
        // because a capturing control also receives releases outside itself, and those are no
        // click.
        click = clicked == target && target->ClientRect().Contains(cx, cy);
        ReleaseCapture();
      }
      // A click comes before the release's own event.
      if (click && alive(target)) Application->Dispatch(target->OnClick, target);
      if (alive(target)) Application->Dispatch(target->OnMouseUp, target, button, shift, cx, cy);
      // The capture has ended: the pointer may be over another control now. A handler that
      // hid the form (Hide drops the hover) leaves it without one: the pointer is elsewhere
      // when the form shows again.
      if (form.m_visible || !shown) UpdateHover(form.ControlAtPos({x, y}));
      break;
    }
  }
  UpdateCursor();
}

}  // namespace vcl
