// The tray icon's test driver on the null backend: reports clicks to the icon as a desktop
// would and reads back what the icon keeps (vcl/null/NullTrayIcon.h).
// [X] clicks of each button, double click   [X] shown, tooltip, picture, menu (never)
// [ ] place: no notification area shows it
#include "vcl/null/NullTrayIcon.h"
#include "vcl/testing/TrayDriver.h"

namespace vcl {
namespace {

native::null::TrayIconState* StateOf(const TTrayIcon& icon) {
  native::TrayIcon* n = TrayIconAccess::Native(icon);
  return n ? static_cast<native::null::TrayIconState*>(n->NativeObject()) : nullptr;
}

void Report(const TTrayIcon& icon, native::TrayAction action) {
  if (auto* s = StateOf(icon)) s->events->NativeTrayAction(action);
}

}  // namespace

void TrayDriver::LeftClick() {
  Report(m_icon, native::TrayAction::LeftClick);
}

void TrayDriver::DoubleClick() {
  Report(m_icon, native::TrayAction::LeftClick);
  Report(m_icon, native::TrayAction::DoubleClick);
}

void TrayDriver::RightClick() {
  Report(m_icon, native::TrayAction::RightClick);
}

void TrayDriver::MiddleClick() {
  Report(m_icon, native::TrayAction::MiddleClick);
}

bool TrayDriver::Shown() const {
  auto* s = StateOf(m_icon);
  return s && s->visible;
}

std::string TrayDriver::ToolTip() const {
  auto* s = StateOf(m_icon);
  return s ? s->toolTip : std::string();
}

void TrayDriver::Picture(TIcon& picture) const {
  picture.SetSize(0, 0);
  if (auto* s = StateOf(m_icon)) picture.Assign(s->picture);
}

bool TrayDriver::HasMenu() const {
  return false;
}

TRect TrayDriver::ScreenRect() const {
  return {};
}

}  // namespace vcl
