#pragma once
// Acts on a tray icon as the desktop's notification area would, and reads back what the
// icon gives the desktop to show, without a real tray. Link vcl_gui_testing; run offscreen
// (QT_QPA_PLATFORM=offscreen) after Application->Initialize. Qt backend only: Win32 has none
// yet (its tests drive the icon end to end under Wine).
//
//   vcl::TrayDriver tray(*form->ti);
//   tray.LeftClick();                  // OnClick through the dispatch point
//   EXPECT_EQ(tray.ToolTip(), "Dravenkel 1.0");
#include <string>

#include "vcl/Graphics.h"
#include "vcl/TrayIcon.h"

namespace vcl {

class TrayDriver {
 public:
  explicit TrayDriver(TTrayIcon& icon) : m_icon(icon) {}

  // What the desktop reports for a click of each button, and for a double click of the left
  // one (its first click, then the double click). Nothing happens while the icon has never
  // been made visible (the desktop has nothing to click).
  void LeftClick();
  void DoubleClick();
  void RightClick();
  void MiddleClick();

  // True while the icon asks to be in the notification area.
  bool Shown() const;
  std::string ToolTip() const;
  // Copies the picture the icon shows into `picture` (empty when none).
  void Picture(TIcon& picture) const;
  // True when the icon would show a menu of its own.
  bool HasMenu() const;
  // Where a real notification area shows the icon, in screen pixels; empty while none does.
  TRect ScreenRect() const;

 private:
  TTrayIcon& m_icon;
};

}  // namespace vcl
