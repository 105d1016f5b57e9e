// The notification-area icon in the null backend: made, never shown.
// [X] keeps its picture, tooltip and visibility for its test driver (NullTrayIcon.h)
// [ ] showing it, clicks from a desktop: there is no notification area
//     (SystemOutside::SystemTrayAvailable answers false)
#include "vcl/null/NullTrayIcon.h"

namespace vcl::native {
namespace {

class NullTrayIcon final : public TrayIcon {
 public:
  explicit NullTrayIcon(TrayIconEvents& events) { m_state.events = &events; }
  void SetPicture(const TIcon& icon) override { m_state.picture.Assign(icon); }
  void SetToolTip(const std::string& text) override { m_state.toolTip = text; }
  void SetVisible(bool visible) override { m_state.visible = visible; }
  void* NativeObject() override { return &m_state; }

 private:
  null::TrayIconState m_state;
};

}  // namespace

std::unique_ptr<TrayIcon> CreateTrayIcon(TrayIconEvents& events) {
  return std::make_unique<NullTrayIcon>(events);
}

}  // namespace vcl::native
