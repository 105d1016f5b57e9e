// The notification-area icon on Qt 6: QSystemTrayIcon (a StatusNotifierItem where the
// desktop offers one, else an XEmbed icon in an X11 system tray).
// [X] picture with see-through pixels, tooltip, shown and hidden
// [X] left click; a double click's first click (the X11 tray reports it on the press)
// [X] no menu: a right click shows nothing
// [X] whether the desktop has a notification area (QtOutside::SystemTrayAvailable)
// [X] no notification area yet: the icon waits and appears when a tray starts
// [ ] balloon messages and animation (the program uses neither)
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "vcl/gui/TrayNative.h"
#include "vcl/qt/QtOutside.h"

namespace vcl {
namespace native {
namespace {

QImage ToImage(const TIcon& icon) {
  QImage image(icon.Width(), icon.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < icon.Height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < icon.Width(); ++x) {
      const TColor c = icon.Pixel(x, y);
      row[x] = c == clNone ? qRgba(0, 0, 0, 0) : qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
    }
  }
  return image;
}

class QtTrayIcon final : public TrayIcon {
 public:
  explicit QtTrayIcon(TrayIconEvents& events) {
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                     [&events](QSystemTrayIcon::ActivationReason reason) {
                       switch (reason) {
                         case QSystemTrayIcon::Trigger:
                           events.NativeTrayAction(TrayAction::LeftClick);
                           break;
                         case QSystemTrayIcon::DoubleClick:
                           events.NativeTrayAction(TrayAction::DoubleClick);
                           break;
                         case QSystemTrayIcon::Context:
                           events.NativeTrayAction(TrayAction::RightClick);
                           break;
                         case QSystemTrayIcon::MiddleClick:
                           events.NativeTrayAction(TrayAction::MiddleClick);
                           break;
                         default:
                           break;
                       }
                     });
  }

  void SetPicture(const TIcon& icon) override {
    m_icon.setIcon(icon.Empty() ? QIcon() : QIcon(QPixmap::fromImage(ToImage(icon))));
  }
  void SetToolTip(const std::string& text) override {
    m_icon.setToolTip(QString::fromStdString(text));
  }
  void SetVisible(bool visible) override { m_icon.setVisible(visible); }
  void* NativeObject() override { return &m_icon; }

 private:
  QSystemTrayIcon m_icon;
};

bool HaveWidgets() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

std::unique_ptr<TrayIcon> CreateTrayIcon(TrayIconEvents& events) {
  if (!HaveWidgets()) return nullptr;
  return std::make_unique<QtTrayIcon>(events);
}

}  // namespace native

bool QtOutside::SystemTrayAvailable() {
  return native::HaveWidgets() && QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace vcl
