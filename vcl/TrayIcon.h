#pragma once
// TTrayIcon: the program's icon in the desktop's notification area (the system tray).
// User-interface thread only.
#include <memory>
#include <string>

#include "vcl/Component.h"
#include "vcl/ImgList.h"

namespace vcl {

namespace native {
class TrayIcon;
}

// Shows Icons' image IconIndex when an image list with that image is attached, else its own
// Icon. It has no menu. Whether the desktop has a notification area at all is
// vcl::outside().SystemTrayAvailable(); where it has none, a visible tray icon waits for one
// to appear and shows nothing meanwhile.
class TTrayIcon : public TComponent {
 public:
  explicit TTrayIcon(TComponent* AOwner);
  ~TTrayIcon() override;  // the icon leaves the notification area

  const std::string& Hint() const { return m_hint; }
  // The tooltip over the icon.
  void SetHint(const std::string& hint);
  // The icon's own picture.
  TIcon* Icon() { return &m_icon; }
  TImageList* Icons() const { return m_link.Sender(); }
  // Attaches an image list (nullptr: none). A list that is deleted detaches itself.
  void SetIcons(TImageList* icons);
  int IconIndex() const { return m_iconIndex; }
  void SetIconIndex(int index);
  bool Visible() const { return m_visible; }
  // Adds the icon to the notification area, or takes it out.
  void SetVisible(bool visible);

  // A click of the left button on the icon; for a double click, its first click. The other
  // buttons raise nothing.
  TNotifyEvent OnClick;

 private:
  friend struct TrayIconAccess;
  class Events;
  void ShowPicture();
  std::string m_hint;
  TIcon m_icon;
  TChangeLink m_link;
  int m_iconIndex = 0;
  bool m_visible = false;
  std::unique_ptr<Events> m_events;
  std::unique_ptr<native::TrayIcon> m_native;
};

}  // namespace vcl
