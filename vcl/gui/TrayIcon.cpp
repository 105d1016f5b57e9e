/*
 * Keeps the hint, picture and visibility of a notification area icon and passes them to a native
 * icon made when it is first shown. Changes to the own icon, the image list or the index all lead
 * to ShowPicture, which chooses the picture afresh. Clicks come back through Events.
 */
#include "vcl/TrayIcon.h"

#include "vcl/Forms.h"
#include "vcl/gui/TrayNative.h"

namespace vcl {

class TTrayIcon::Events : public native::TrayIconEvents {
 public:
  explicit Events(TTrayIcon& icon) : m_icon(icon) {}
  void NativeTrayAction(native::TrayAction action) override {
    // The desktop reports the first click of a double click as a click of its own; the
    // second click adds nothing, so a double click acts as one click.
    if (action != native::TrayAction::LeftClick) return;
    Application->Dispatch(m_icon.OnClick, static_cast<TObject*>(&m_icon));
  }

 private:
  TTrayIcon& m_icon;
};

TTrayIcon::TTrayIcon(TComponent* AOwner)
    : TComponent(AOwner), m_icon([this] { ShowPicture(); }), m_events(new Events(*this)) {
  m_link.OnChange = [this] { ShowPicture(); };
}

TTrayIcon::~TTrayIcon() {
  // The native icon reports to m_events, so it is destroyed first.
  m_native.reset();
}

void TTrayIcon::SetHint(const std::string& hint) {
  if (hint == m_hint) return;
  m_hint = hint;
  if (m_native) m_native->SetToolTip(m_hint);
}

void TTrayIcon::SetIcons(TImageList* icons) {
  if (icons == Icons()) return;
  if (Icons()) Icons()->UnRegisterChanges(&m_link);
  if (icons) icons->RegisterChanges(&m_link);
  // Registering a link does not call its handler, so the new list's picture is fetched here.
  ShowPicture();
}

void TTrayIcon::SetIconIndex(int index) {
  if (index == m_iconIndex) return;
  m_iconIndex = index;
  ShowPicture();
}

void TTrayIcon::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (visible && !m_native) {
    m_native = native::CreateTrayIcon(*m_events);
    if (!m_native) return;
    // The native icon starts hidden, so hint and picture are in place before it shows.
    m_native->SetToolTip(m_hint);
    ShowPicture();
  }
  if (m_native) m_native->SetVisible(visible);
}

void TTrayIcon::ShowPicture() {
  if (!m_native) return;
  TIcon picture;
  // Without a list, or with an index outside it, the component's own icon is used.
  if (!Icons() || !Icons()->GetIcon(m_iconIndex, picture)) picture.Assign(m_icon);
  m_native->SetPicture(picture);
}

}  // namespace vcl
