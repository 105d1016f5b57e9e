#pragma once
// Non-graphical Outside: the platform's clock, processors and paths; no desktop.
// [X] Now, ProcessorCount, ExeName, ConfigHome, StateHome   (real)
// [ ] dialogs, sound, shutdown, URL               (written to stderr; dialogs answer mrNone)
// [ ] screen                                      (size 0 x 0; capture fails)
// [ ] notification area                           (none)
#include "vcl/Outside.h"

namespace vcl {

class SystemOutside : public Outside {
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
  TLocalTime Now() override;
  unsigned ProcessorCount() override;
  std::string ExeName() override;
  std::string ConfigHome() override;
  std::string StateHome() override;
};

}  // namespace vcl
