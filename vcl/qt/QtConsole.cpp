// The seam of a run without a window on Linux: no display, no platform plugin. Only Qt's
// core application object is made, for the shutdown request over D-Bus.
// [X] shutdown request: systemd-logind over the system D-Bus, as on the desktop
// [X] MessageBeep: the terminal's bell, where standard error is a terminal
// [X] clock, processors, paths (SystemOutside)
// [ ] dialogs, error boxes: written to standard error (SystemOutside)
// [ ] screen, notification area, web addresses: none (SystemOutside)
#include <unistd.h>

#include <QCoreApplication>
#include <clocale>
#include <cstdio>

#include "vcl/Console.h"
#include "vcl/qt/QtOutside.h"

namespace vcl {
namespace {

int argc = 1;
char arg0[] = "dravenkel";
char* argv[] = {arg0, nullptr};
QCoreApplication* coreApplication = nullptr;

class ConsoleOutside : public QtOutside {
 public:
  int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) override {
    return SystemOutside::MessageDlg(msg, type, buttons);
  }
  void ShowMessage(const std::string& msg) override { SystemOutside::ShowMessage(msg); }
  void ShowErrorBox(const std::string& caption, const std::string& msg) override {
    SystemOutside::ShowErrorBox(caption, msg);
  }
  void MessageBeep(unsigned) override {
    if (isatty(STDERR_FILENO) == 1) {
      std::fputc('\a', stderr);
      std::fflush(stderr);
    }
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
  if (!QCoreApplication::instance()) {
    coreApplication = new QCoreApplication(argc, argv);
    // Qt takes every locale category from the environment; keep number texts plain.
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
  }
  if (OutsideInstalled()) return;
  static ConsoleOutside console;
  SetOutside(&console);
}

void FinishConsole() {
  // Destroying the application object lets a shutdown request under way go out first.
  delete coreApplication;
  coreApplication = nullptr;
}

}  // namespace vcl
