#pragma once
// The seam on the Windows desktop. Its members live in one file per concern:
//   Win32Dialogs.cpp   MessageDlg, ShowMessage, ShowErrorBox, ScreenSize
//   Win32Services.cpp  MessageBeep, RequestShutdown, OpenUrl, CaptureScreen
//   Win32TrayIcon.cpp  SystemTrayAvailable
// Clock, processors and paths come from SystemOutside (vcl/win32/SystemOutside.cpp).
#include "vcl/common/SystemOutside.h"

namespace vcl {

class Win32Outside : public SystemOutside {
 public:
  int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) override;
  void ShowMessage(const std::string& msg) override;
  void ShowErrorBox(const std::string& caption, const std::string& msg) override;
  void MessageBeep(unsigned type) override;
  void RequestShutdown(const std::string& message) override;
  void OpenUrl(const std::string& url) override;
  TScreenSize ScreenSize() override;
  bool CaptureScreen(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                     std::ptrdiff_t stride) override;
  bool SystemTrayAvailable() override;
};

}  // namespace vcl
