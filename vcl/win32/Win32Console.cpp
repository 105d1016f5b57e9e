// The seam of a run without a window on Windows: no window is made.
// [X] shutdown request: the same calls as the desktop's (Win32Services.cpp)
// [X] MessageBeep: the system sound, as on the desktop
// [X] clock, processors, paths (SystemOutside)
// [ ] dialogs, error boxes: written to standard error (SystemOutside)
// [ ] screen, notification area, web addresses: none (SystemOutside)
#include "vcl/Console.h"
#include "vcl/win32/Win32Outside.h"

namespace vcl {
namespace {

class ConsoleOutside : public Win32Outside {
 public:
  int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) override {
    return SystemOutside::MessageDlg(msg, type, buttons);
  }
  void ShowMessage(const std::string& msg) override { SystemOutside::ShowMessage(msg); }
  void ShowErrorBox(const std::string& caption, const std::string& msg) override {
    SystemOutside::ShowErrorBox(caption, msg);
  }
  void OpenUrl(const std::string& url) override { SystemOutside::OpenUrl(url); }
  TScreenSize ScreenSize() override { return SystemOutside::ScreenSize(); }
  bool CaptureScreen(std::uintptr_t own, int x, int y, int w, int h, std::uint8_t* dest,
                     std::ptrdiff_t stride) override {
    return SystemOutside::CaptureScreen(own, x, y, w, h, dest, stride);
  }
  bool SystemTrayAvailable() override { return false; }
};

}  // namespace

void InitializeConsole() {
  if (OutsideInstalled()) return;
  static ConsoleOutside console;
  SetOutside(&console);
}

void FinishConsole() {}  // the shutdown request went out synchronously

}  // namespace vcl
