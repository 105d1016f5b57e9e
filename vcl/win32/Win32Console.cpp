// The seam of a run without a window on Windows: no window is made.
// [X] shutdown request: the same calls as the desktop's (Win32Services.cpp)
// [X] MessageBeep: the system sound, as on the desktop
// [X] clock, processors, paths (SystemOutside)
// [ ] dialogs, error boxes: written to standard error (SystemOutside)
// [ ] screen, notification area, web addresses: none (SystemOutside)
#include "vcl/Console.h"
#include "vcl/common/SystemOutside.h"
#include "vcl/win32/Win32Backend.h"

namespace vcl {
namespace {

class ConsoleOutside : public SystemOutside {
 public:
  void MessageBeep(unsigned type) override { ::MessageBeep(type); }
  void RequestShutdown(const std::string& message) override {
    win32::RequestSystemShutdown(message);
  }
};

}  // namespace

void InitializeConsole() {
  if (OutsideInstalled()) return;
  static ConsoleOutside console;
  SetOutside(&console);
}

void FinishConsole() {}  // the shutdown request went out synchronously

}  // namespace vcl
