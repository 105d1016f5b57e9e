#pragma once
// The seam on the Linux desktop. Its members live in one file per concern:
//   QtDialogs.cpp   MessageDlg, ShowMessage, ShowErrorBox, ScreenSize
//   QtServices.cpp  MessageBeep, RequestShutdown, OpenUrl
//   X11Capture.cpp  CaptureScreen
//   QtTrayIcon.cpp  SystemTrayAvailable
//   QtRealtimeKit.cpp  RaiseThreadPriority
// Clock, processors and paths come from SystemOutside.
#include "vcl/common/SystemOutside.h"

namespace vcl {

class QtOutside : public SystemOutside {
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
  bool RaiseThreadPriority(long tid, int nice) override;
};

}  // namespace vcl
