// A form's top-level window on Qt 6 (X11 or Wayland, or offscreen in tests).
// [X] shows the form's backing image; paints synchronously on request
// [X] frameless and stay-on-top styles, title
// [X] X11: opacity for the whole window (translucent only with a compositor); shape mask
//     from the see-through colour, click-through holes; an empty shape hides every pixel
//     instead of lifting the mask
// [X] Wayland: a translucent window with per-pixel alpha (outside the shape 0, inside the
//     opacity), the shape as the input region, so the holes are see-through and
//     click-through; the whole window painted anew when it changes size or shape
// [X] Wayland: moves by the pointer handed to the compositor, which places the window; the
//     left button's release reported when the move ends
// [ ] Wayland: stay-on-top (xdg-shell has no such state) and the window's place on the screen
// [X] mouse press/move/release (double clicks count as presses), enter/leave, cursor shapes
// [X] tooltips from the control under the pointer
// [X] activation, close requests, moves and resizes from the desktop
// [ ] device pixel ratios other than 1: geometry and frame are in Qt's logical pixels
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vcl/Forms.h"
#include "vcl/gui/Guarded.h"
#include "vcl/gui/Native.h"

namespace vcl::native {
namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (keys & Qt::ShiftModifier) s |= ssShift;
  if (keys & Qt::AltModifier) s |= ssAlt;
  if (keys & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// True on Qt's Wayland platform: the compositor places the window and composes it with
// the alpha of each pixel.
bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A colour channel of 0..255 times alpha of 0..255, rounded, as premultiplied alpha wants.
inline std::uint8_t Premultiplied(std::uint8_t channel, int alpha) {
  return std::uint8_t((channel * alpha + 127) / 255);
}

class FormWidget final : public QWidget {
 public:
  explicit FormWidget(WindowEvents& events)
      : QWidget(nullptr, Qt::Window), translucent(OnWayland()), m_events(events) {
    if (translucent) {
      setAttribute(Qt::WA_TranslucentBackground);
    } else {
      setAttribute(Qt::WA_OpaquePaintEvent);
      setAttribute(Qt::WA_NoSystemBackground);
    }
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
  }

  const TBitmap* frame = nullptr;
  int requestedWidth = 0, requestedHeight = 0;
  // Per-pixel alpha (Wayland): the pixels that show (all when not `shaped`), at `alpha`.
  const bool translucent;
  bool shaped = false;
  QRegion shape;
  int alpha = 255;
  // The compositor moves the window for a press on it; the release is still to report.
  bool systemMove = false;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (translucent) {
      PaintTranslucent(e->region());
      return;
    }
    if (!frame || frame->Empty()) return;
    QImage image(frame->ScanLine(0), frame->Width(), frame->Height(), qsizetype(frame->Stride()),
                 QImage::Format_BGR888);
    QPainter painter(this);
    for (const QRect& r : e->region()) painter.drawImage(r, image, r);
  }

  void mousePressEvent(QMouseEvent* e) override { Mouse(MouseKind::Down, e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(MouseKind::Down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(MouseKind::Up, e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    EndSystemMove(e->buttons(), e->modifiers(), e->position().toPoint());
    Mouse(MouseKind::Move, e);
  }

  void enterEvent(QEnterEvent* e) override {
    QPoint p = e->position().toPoint();
    EndSystemMove(QGuiApplication::mouseButtons(), e->modifiers(), p);
    Guarded([&] {
      m_events.NativeMouse(MouseKind::Move, mbLeft,
                           ShiftOf(e->modifiers(), QGuiApplication::mouseButtons()), p.x(), p.y());
    });
  }
  void leaveEvent(QEvent*) override {
    Guarded([&] { m_events.NativeLeave(); });
  }

  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        TRect area;
        std::string hint;
        Guarded([&] { hint = m_events.NativeHint(help->pos().x(), help->pos().y(), area); });
        if (hint.empty()) {
          QToolTip::hideText();
          e->ignore();
        } else {
          QToolTip::showText(help->globalPos(), QString::fromStdString(hint), this,
                             QRect(area.Left, area.Top, area.Width(), area.Height()));
        }
        return true;
      }
      case QEvent::WindowActivate:
        Guarded([&] { m_events.NativeActivated(true); });
        break;
      case QEvent::WindowDeactivate:
        Guarded([&] { m_events.NativeActivated(false); });
        break;
      default:
        break;
    }
    return QWidget::event(e);
  }

  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the form decides what closing means
    Guarded([&] { m_events.NativeCloseRequested(); });
  }

  void moveEvent(QMoveEvent*) override { ReportGeometry(); }
  void resizeEvent(QResizeEvent*) override {
    // Every pixel's alpha is ours: a smaller window is painted whole, leaving nothing stale.
    if (translucent) update();
    ReportGeometry();
  }

 private:
  // Every pixel of `region` anew: outside the frame or the shape fully transparent, inside
  // the frame's colour at `alpha`, premultiplied.
  void PaintTranslucent(const QRegion& region) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) painter.fillRect(r, Qt::transparent);
    if (!frame || frame->Empty()) return;
    QRegion shown = region & QRect(0, 0, frame->Width(), frame->Height());
    if (shaped) shown &= shape;
    for (const QRect& r : shown) {
      if (m_argb.width() < r.width() || m_argb.height() < r.height())
        m_argb = QImage(std::max(r.width(), m_argb.width()), std::max(r.height(), m_argb.height()),
                        QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < r.height(); ++y) {
        const std::uint8_t* src = frame->ScanLine(r.y() + y) + 3 * std::ptrdiff_t(r.x());
        auto* dst = reinterpret_cast<QRgb*>(m_argb.scanLine(y));
        for (int x = 0; x < r.width(); ++x, src += 3)
          dst[x] = qRgba(Premultiplied(src[2], alpha), Premultiplied(src[1], alpha),
                         Premultiplied(src[0], alpha), alpha);
      }
      painter.drawImage(r.topLeft(), m_argb, QRect(0, 0, r.width(), r.height()));
    }
  }

  // A compositor's move ends with the button up, but the release went to the compositor:
  // the first event that shows the left button up reports it where the pointer is now.
  void EndSystemMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint p) {
    if (!systemMove || (buttons & Qt::LeftButton)) return;
    systemMove = false;
    Guarded(
        [&] { m_events.NativeMouse(MouseKind::Up, mbLeft, ShiftOf(keys, buttons), p.x(), p.y()); });
  }

  void Mouse(MouseKind kind, QMouseEvent* e) {
    if (kind == MouseKind::Up && e->button() == Qt::LeftButton) systemMove = false;
    TMouseButton button = mbLeft;
    if (kind != MouseKind::Move) {
      switch (e->button()) {
        case Qt::LeftButton:
          button = mbLeft;
          break;
        case Qt::RightButton:
          button = mbRight;
          break;
        case Qt::MiddleButton:
          button = mbMiddle;
          break;
        default:
          return;  // other buttons mean nothing to the controls
      }
    }
    QPointF p = e->position();
    int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
    Guarded(
        [&] { m_events.NativeMouse(kind, button, ShiftOf(e->modifiers(), e->buttons()), x, y); });
  }

  void ReportGeometry() {
    // X11 windows are at least 1 x 1: a form asked to be 0 wide is still 0 wide.
    int w = width() == 1 && requestedWidth == 0 ? 0 : width();
    int h = height() == 1 && requestedHeight == 0 ? 0 : height();
    Guarded([&] { m_events.NativeGeometry(x(), y(), w, h); });
  }

  WindowEvents& m_events;
  QImage m_argb;  // a painted rectangle in premultiplied alpha, reused
};

class QtWindow final : public Window {
 public:
  explicit QtWindow(WindowEvents& events)
      : m_widget(std::make_unique<FormWidget>(events)), m_events(events) {
    SetGeometry(0, 0, 0, 0);
  }

  void SetStyle(bool frameless, bool stayOnTop) override {
    m_frameless = frameless;
    Qt::WindowFlags flags = Qt::Window;
    if (frameless) flags |= Qt::FramelessWindowHint;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    bool visible = m_widget->isVisible();
    m_widget->setWindowFlags(flags);  // hides a visible window
    if (visible) m_widget->show();
  }
  void SetTitle(const std::string& title) override {
    m_widget->setWindowTitle(QString::fromStdString(title));
  }
  void SetOpacity(double opacity) override {
    if (!m_widget->translucent) {
      m_widget->setWindowOpacity(opacity);
      return;
    }
    const int alpha = int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (alpha == m_widget->alpha) return;
    m_widget->alpha = alpha;
    m_widget->update();
  }
  void SetGeometry(int left, int top, int clientWidth, int clientHeight) override {
    m_widget->requestedWidth = clientWidth;
    m_widget->requestedHeight = clientHeight;
    m_widget->move(left, top);
    m_widget->resize(std::max(1, clientWidth), std::max(1, clientHeight));
  }
  void SetVisible(bool visible) override {
    m_widget->setVisible(visible);
    if (visible) ApplyInputRegion();
  }
  void Raise(bool activate) override {
    m_widget->raise();
    if (activate) m_widget->activateWindow();
  }
  // The stay-on-top hint of the native window alone: on X11 the window manager's
  // _NET_WM_STATE_ABOVE. The widget's flags follow without re-creating (and hiding) it.
  void SetTopMost(bool topMost) override {
    const Qt::WindowFlags flags = m_widget->windowFlags();
    const Qt::WindowFlags wanted =
        topMost ? flags | Qt::WindowStaysOnTopHint : flags & ~Qt::WindowStaysOnTopHint;
    if (wanted == flags) return;
    m_widget->overrideWindowFlags(wanted);
    if (QWindow* w = m_widget->windowHandle()) w->setFlags(wanted);
  }
  void Present(const TBitmap& frame, const TRect& area, bool now) override {
    m_widget->frame = &frame;
    if (!m_widget->isVisible()) return;
    QRect r(area.Left, area.Top, area.Width(), area.Height());
    if (now)
      m_widget->repaint(r);
    else
      m_widget->update(r);
  }
  void SetShape(const std::vector<TRect>* rects) override {
    if (!rects) {
      if (m_widget->translucent) {
        SetTranslucentShape(false, {});
      } else {
        m_widget->clearMask();
      }
      return;
    }
    QRegion region;
    if (rects->empty()) {
      // An empty region would lift the mask and show the whole window: keep one pixel of
      // shape, outside the window, so that nothing of it shows.
      region = QRegion(-1, -1, 1, 1);
    } else {
      std::vector<QRect> q;
      q.reserve(rects->size());
      for (const TRect& r : *rects) q.emplace_back(r.Left, r.Top, r.Width(), r.Height());
      region.setRects(q.data(), int(q.size()));
    }
    if (m_widget->translucent)
      SetTranslucentShape(true, region);
    else
      m_widget->setMask(region);
  }
  void SetCursor(TCursor cursor) override {
    switch (cursor) {
      case crHandPoint:
        m_widget->setCursor(Qt::PointingHandCursor);
        break;
      case crSizeAll:
        m_widget->setCursor(Qt::SizeAllCursor);
        break;
      case crCross:
        m_widget->setCursor(Qt::CrossCursor);
        break;
      case crIBeam:
        m_widget->setCursor(Qt::IBeamCursor);
        break;
      case crHourGlass:
        m_widget->setCursor(Qt::WaitCursor);
        break;
      case crNone:
        m_widget->setCursor(Qt::BlankCursor);
        break;
      case crArrow:
        m_widget->setCursor(Qt::ArrowCursor);
        break;
      case crDefault:
        m_widget->unsetCursor();
        break;
    }
  }
  bool StartSystemMove() override {
    if (!m_widget->translucent) return false;  // on X11 the program places its window
    QWindow* window = m_widget->windowHandle();
    if (!window || !window->startSystemMove()) return false;
    m_widget->systemMove = true;
    return true;
  }
  void PostFlush() override {
    QTimer::singleShot(0, m_widget.get(), [this] { Guarded([&] { m_events.NativeFlush(); }); });
  }
  std::uintptr_t Handle() override { return std::uintptr_t(m_widget->winId()); }
  std::uintptr_t HandleIfCreated() const override {
    return std::uintptr_t(m_widget->internalWinId());
  }
  TRect FrameMargins() const override {
    if (m_frameless) return {};
    QRect outer = m_widget->frameGeometry(), inner = m_widget->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }
  void* NativeObject() override { return m_widget.get(); }

 private:
  // Wayland: the shape is where the window shows and takes input. QWidget::setMask would
  // also clip the widget's painting to it, leaving what was painted outside it on screen.
  void SetTranslucentShape(bool shaped, const QRegion& region) {
    if (shaped == m_widget->shaped && region == m_widget->shape) return;
    m_widget->shaped = shaped;
    m_widget->shape = region;
    ApplyInputRegion();
    m_widget->update();
  }
  // The native window's input region; set again whenever it is shown, since the window may
  // have been made anew meanwhile.
  void ApplyInputRegion() {
    if (!m_widget->translucent) return;
    if (QWindow* window = m_widget->windowHandle())
      window->setMask(m_widget->shaped ? m_widget->shape : QRegion());
  }

  std::unique_ptr<FormWidget> m_widget;
  WindowEvents& m_events;
  bool m_frameless = false;
};

}  // namespace

std::unique_ptr<Window> CreateWindow(WindowEvents& events) {
  EnsureEventLoop();
  return std::make_unique<QtWindow>(events);
}

}  // namespace vcl::native
