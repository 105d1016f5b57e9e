// The seam of a run without a window on Linux, with no desktop library: no display, no Qt.
// [X] shutdown request: systemd-logind over the system D-Bus (sd-bus), sent from a thread of
//     its own so that a slow bus never holds up the monitor
// [X] MessageBeep: the terminal's bell, where standard error is a terminal
// [X] clock, processors, paths (SystemOutside)
// [ ] dialogs, error boxes: written to standard error (SystemOutside)
// [ ] screen, notification area, web addresses: none (SystemOutside)
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>

#include "vcl/Console.h"
#include "vcl/common/ServiceThread.h"
#include "vcl/common/SystemOutside.h"
#include "vcl/headless/LogindPowerOff.h"

namespace vcl {
namespace {

constexpr int kBusTimeoutMs = 2000;

// Repeated requests are the same request: a few waiting are plenty while the bus is slow.
ServiceThread& Sender() {
  static ServiceThread* sender = new ServiceThread(64);
  return *sender;
}

class HeadlessOutside : public SystemOutside {
 public:
  void MessageBeep(unsigned) override {
    if (isatty(STDERR_FILENO) == 1) {
      std::fputc('\a', stderr);
      std::fflush(stderr);
    }
  }
  // Returns at once: the request goes out from the sender's thread.
  void RequestShutdown(const std::string& message) override {
    Sender().Post([message] { SendLogindPowerOff(message, kBusTimeoutMs); });
  }
};

}  // namespace

void InitializeConsole() {
  // Dates in the log in the user's format; numbers stay plain.
  std::setlocale(LC_TIME, "");
  if (OutsideInstalled()) return;
  static HeadlessOutside console;
  SetOutside(&console);
}

void FinishConsole() {
  // A shutdown request still under way gets a moment to go out.
  Sender().WaitUntilIdle(std::chrono::milliseconds(3000));
}

}  // namespace vcl
