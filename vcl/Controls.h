#pragma once
// Windowless controls: they live on a form, which paints them in creation order over its own
// backing image and gives the mouse to the topmost one under the pointer.
// User-interface thread only.
#include <memory>
#include <string>

#include "vcl/Component.h"
#include "vcl/Graphics.h"

namespace vcl {

class TForm;

// Mouse cursors. crHandPoint and crSizeAll show the desktop's hand and move cursors.
enum TCursor : int {
  crDefault = 0,
  crNone = -1,
  crArrow = -2,
  crCross = -3,
  crIBeam = -4,
  crHourGlass = -11,
  crHandPoint = -21,
  crSizeAll = -22,
};

// Control styles: a set of these bits.
enum : unsigned {
  // The control paints all of its area: nothing behind it is painted first, and Repaint
  // paints it at once.
  csOpaque = 1u << 0,
  // A left press gives the control every mouse event until the release.
  csCaptureMouse = 1u << 1,
  // A press and release of the left button on the control is a click.
  csClickEvents = 1u << 2,
};
using TControlStyle = unsigned;

class TControl : public TComponent {
 public:
  // A control owned by a form is placed on it (its Parent) at once, above every control
  // placed before it.
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TForm* Parent() const { return m_parent; }
  // Places the control on `parent` above all its controls; nullptr takes it off.
  void SetParent(TForm* parent);

  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
  void SetTop(int top) { SetBounds(m_left, top, m_width, m_height); }
  void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
  void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
  // Negative sizes count as 0.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(m_left, m_top, m_width, m_height); }
  int ClientWidth() const { return m_width; }
  int ClientHeight() const { return m_height; }
  TRect ClientRect() const { return Rect(0, 0, m_width, m_height); }
  // Between the control's client coordinates and the screen's (through its form).
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  bool Visible() const { return m_visible; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  const std::string& Caption() const { return m_caption; }
  void SetCaption(const std::string& caption);
  TFont* Font() { return &m_font; }
  TColor Color() const { return m_color; }
  void SetColor(TColor color);
  TCursor Cursor() const { return m_cursor; }
  void SetCursor(TCursor cursor);
  const std::string& Hint() const { return m_hint; }
  void SetHint(const std::string& hint) { m_hint = hint; }
  bool ShowHint() const { return m_showHint; }
  void SetShowHint(bool show) { m_showHint = show; }
  TControlStyle ControlStyle() const { return m_controlStyle; }
  void SetControlStyle(TControlStyle style) { m_controlStyle = style; }
  // True while the pointer is over the control (between its enter and leave).
  bool MouseInControl() const { return m_mouseInControl; }

  // Asks for the control's area to be painted again by the event loop.
  void Invalidate();
  // Paints the control's area now and shows it on the window before returning. For a
  // csOpaque control: its own painting and then, clipped to its bounds, every visible
  // control placed after it; nothing behind it is painted and nothing erased first.
  // Otherwise the whole area is painted again from the form's background up.
  void Repaint();
  void Refresh() { Repaint(); }
  // Paints now whatever is waiting to be painted on the control's form.
  void Update();

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  // Paints the control in its client coordinates; the canvas is clipped for this pass.
  virtual void Paint(TCanvas& canvas);
  // Whether client point (x, y) belongs to the control for the mouse; all of its area here.
  virtual bool HitTest(int x, int y) const;
  // Called when the caption or font changed, before the repaint is asked for.
  virtual void TextChanged() {}
  // Called as the pointer enters or leaves and as a left press begins or ends; after the
  // handlers of the same event. The defaults do nothing.
  virtual void MouseEntered() {}
  virtual void MouseLeft() {}
  virtual void PressedChanged(bool pressed) { (void)pressed; }

  // A canvas on the control's area of its form's backing image.
  TCanvas& ControlCanvas();
  bool Pressed() const { return m_pressed; }
  // Text size in `font` on this platform.
  static TSize MeasureText(const TFont& font, const std::string& text);

 private:
  friend class TForm;
  friend struct FormAccess;
  class Target;
  TForm* m_parent = nullptr;
  int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
  bool m_visible = true;
  bool m_mouseInControl = false;
  bool m_pressed = false;
  std::string m_caption;
  TFont m_font;
  TColor m_color = clBtnFace;
  TCursor m_cursor = crDefault;
  std::string m_hint;
  bool m_showHint = false;
  TControlStyle m_controlStyle = csCaptureMouse | csClickEvents;
  std::unique_ptr<Target> m_target;
  std::unique_ptr<TCanvas> m_canvas;
};

// A control that paints itself on its form's canvas.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  // Draws on the control's area of the form (clipped to it); meant for painting handlers.
  TCanvas* Canvas() { return &ControlCanvas(); }
};

}  // namespace vcl
