// The desktop's part of the non-graphical Outside, the same on every platform: dialogs are
// written to standard error, the rest is refused. Clock, processors and paths are the
// platform's own (vcl/linux/SystemOutside.cpp, vcl/win32/SystemOutside.cpp).
#include <cstdio>

#include "vcl/common/SystemOutside.h"

namespace vcl {

int SystemOutside::MessageDlg(const std::string& msg, TMsgDlgType, TMsgDlgButtons) {
  std::fprintf(stderr, "%s\n", msg.c_str());
  return mrNone;
}

void SystemOutside::ShowMessage(const std::string& msg) {
  std::fprintf(stderr, "%s\n", msg.c_str());
}

void SystemOutside::ShowErrorBox(const std::string& caption, const std::string& msg) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), msg.c_str());
}

void SystemOutside::MessageBeep(unsigned) {}

void SystemOutside::RequestShutdown(const std::string& message) {
  std::fprintf(stderr, "shutdown request not sent (no desktop backend): %s\n", message.c_str());
}

void SystemOutside::OpenUrl(const std::string&) {}

TScreenSize SystemOutside::ScreenSize() {
  return {};
}

bool SystemOutside::SystemTrayAvailable() {
  return false;
}

bool SystemOutside::CaptureScreen(std::uintptr_t, int, int, int, int, std::uint8_t*,
                                  std::ptrdiff_t) {
  return false;
}

}  // namespace vcl
