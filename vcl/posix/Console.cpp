// The session's stop request and the terminal, for runs without a window.
// [X] SIGINT, SIGTERM, SIGHUP held for the main thread and waited for with a timeout
// [X] SIGINT or SIGTERM a second time waited for while the run stops
// [X] whether standard output is a terminal
#include "vcl/Console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace vcl {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

bool stopRequested = false;
int stopSignal = 0;
int asks = 0;  // SIGINT and SIGTERM taken so far

// Takes the next stop signal within `milliseconds`; 0 when none came.
int NextStopSignal(int milliseconds) {
  const sigset_t set = StopSignals();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    timespec timeout{};
    if (left.count() > 0) {
      timeout.tv_sec = std::time_t(left.count() / 1000000000);
      timeout.tv_nsec = long(left.count() % 1000000000);
    }
    const int signal = sigtimedwait(&set, nullptr, &timeout);
    if (signal > 0) {
      if (signal != SIGHUP) ++asks;
      return signal;
    }
    if (errno != EINTR || left.count() <= 0) return 0;
  }
}

}  // namespace

void HoldStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool WaitForStopRequest(int milliseconds) {
  if (stopRequested) return true;
  const int signal = NextStopSignal(milliseconds);
  if (signal == 0) return false;
  stopSignal = signal;
  return stopRequested = true;
}

bool WaitForRepeatedStopRequest(int milliseconds) {
  if (asks < 2) NextStopSignal(milliseconds);
  return asks >= 2;
}

std::string StopRequestName() {
  switch (stopSignal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "";
  }
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

const char* StopRequestText() {
  return "SIGINT or SIGTERM";
}

bool EnableTerminalEscapes(bool) {
  return true;
}

}  // namespace vcl
