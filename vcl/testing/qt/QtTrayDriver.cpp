// The tray icon's test driver on Qt: emits what QSystemTrayIcon emits for the user's clicks
// (an X11 tray reports a double click as a click, then the double click) and reads the
// picture, tooltip and menu that the icon hands to the desktop.
// [X] clicks of each button, double click   [X] shown, tooltip, picture, menu, place
#include <QIcon>
#include <QImage>
#include <QSystemTrayIcon>

#include "vcl/gui/TrayNative.h"
#include "vcl/testing/TrayDriver.h"

namespace vcl {
namespace {

QSystemTrayIcon* QtIcon(const TTrayIcon& icon) {
  native::TrayIcon* n = TrayIconAccess::Native(icon);
  return n ? static_cast<QSystemTrayIcon*>(n->NativeObject()) : nullptr;
}

void Emit(const TTrayIcon& icon, QSystemTrayIcon::ActivationReason reason) {
  if (QSystemTrayIcon* q = QtIcon(icon)) emit q->activated(reason);
}

}  // namespace

void TrayDriver::LeftClick() {
  Emit(m_icon, QSystemTrayIcon::Trigger);
}

void TrayDriver::DoubleClick() {
  Emit(m_icon, QSystemTrayIcon::Trigger);
  Emit(m_icon, QSystemTrayIcon::DoubleClick);
}

void TrayDriver::RightClick() {
  Emit(m_icon, QSystemTrayIcon::Context);
}

void TrayDriver::MiddleClick() {
  Emit(m_icon, QSystemTrayIcon::MiddleClick);
}

bool TrayDriver::Shown() const {
  QSystemTrayIcon* q = QtIcon(m_icon);
  return q && q->isVisible();
}

std::string TrayDriver::ToolTip() const {
  QSystemTrayIcon* q = QtIcon(m_icon);
  return q ? q->toolTip().toStdString() : std::string();
}

void TrayDriver::Picture(TIcon& picture) const {
  picture.SetSize(0, 0);
  QSystemTrayIcon* q = QtIcon(m_icon);
  if (!q || q->icon().isNull() || q->icon().availableSizes().isEmpty()) return;
  const QSize size = q->icon().availableSizes().first();
  const QImage image = q->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
  picture.SetSize(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      picture.SetPixel(x, y, qAlpha(p) == 0 ? clNone : ColorFromRGB(qRed(p), qGreen(p), qBlue(p)));
    }
}

bool TrayDriver::HasMenu() const {
  QSystemTrayIcon* q = QtIcon(m_icon);
  return q && q->contextMenu() != nullptr;
}

TRect TrayDriver::ScreenRect() const {
  QSystemTrayIcon* q = QtIcon(m_icon);
  if (!q) return {};
  const QRect r = q->geometry();
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

}  // namespace vcl
