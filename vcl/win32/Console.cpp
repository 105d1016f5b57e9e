// The session's stop request and the console, for runs without a window on Windows.
// [X] Ctrl+C, Ctrl+Break and the console's close held from HoldStopSignals on and waited for
//     with a timeout (a console control handler sets an event)
// [X] a second Ctrl+C or Ctrl+Break, or the console's close, waited for while the run stops;
//     the close holds its handler while the run ends (the system would end the process when
//     it returns; it does a few seconds after the close in any case)
// [X] whether standard output is a console
// [X] a program started from a console (cmd, PowerShell) writes to it: as a windowed program
//     it has none of its own, so it attaches to its parent's where its output goes nowhere
#include "vcl/Console.h"

#include <atomic>
#include <cstdio>

#include "vcl/win32/Win32.h"

namespace vcl {
namespace {

// The control event that asked to stop; -1 while none has. Set by the handler's thread
// before the event, read after it.
std::atomic<long> stopType{-1};
std::atomic<int> asks{0};  // Ctrl+C and Ctrl+Break so far

HANDLE StopEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset
  return event;
}

// Set when the user asks again, or closes the console.
HANDLE AgainEvent() {
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (stopType.load() < 0) stopType.store(long(type));
      if (type == CTRL_CLOSE_EVENT || ++asks >= 2) SetEvent(AgainEvent());
      SetEvent(StopEvent());
      // Returning from a close would end the process at once: the handler holds on while the
      // run ends in order and the process exits with its status (or the system's time limit
      // for a close ends it).
      if (type == CTRL_CLOSE_EVENT) Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

bool Unconnected(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE;
}

// Before main: standard output and error of a windowed program started from a console.
struct AttachToParentConsole {
  AttachToParentConsole() {
    const bool out = Unconnected(STD_OUTPUT_HANDLE), err = Unconnected(STD_ERROR_HANDLE);
    if (!out && !err) return;  // redirected, or run under Wine from a terminal
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from the desktop
    if (out) std::freopen("CONOUT$", "w", stdout);
    if (err) std::freopen("CONOUT$", "w", stderr);
  }
} attachToParentConsole;

}  // namespace

void HoldStopSignals() {
  StopEvent();
  AgainEvent();
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool WaitForStopRequest(int milliseconds) {
  return WaitForSingleObject(StopEvent(), DWORD(milliseconds < 0 ? 0 : milliseconds)) ==
         WAIT_OBJECT_0;
}

bool WaitForRepeatedStopRequest(int milliseconds) {
  return WaitForSingleObject(AgainEvent(), DWORD(milliseconds < 0 ? 0 : milliseconds)) ==
         WAIT_OBJECT_0;
}

std::string StopRequestName() {
  switch (stopType.load()) {
    case CTRL_C_EVENT:
      return "CTRL_C";
    case CTRL_BREAK_EVENT:
      return "CTRL_BREAK";
    case CTRL_CLOSE_EVENT:
      return "CTRL_CLOSE";
    default:
      return "";
  }
}

bool StandardOutputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool StandardErrorIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

const char* StopRequestText() {
  return "Ctrl+C or Ctrl+Break";
}

bool EnableTerminalEscapes(bool standardError) {
  // Windows 10 and later; older consoles refuse the mode and print escapes as text.
  constexpr DWORD kVirtualTerminalProcessing = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING
  HANDLE h = GetStdHandle(standardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode;
  if (!GetConsoleMode(h, &mode)) return false;
  if (mode & kVirtualTerminalProcessing) return true;
  return SetConsoleMode(h, mode | kVirtualTerminalProcessing) != 0;
}

}  // namespace vcl
