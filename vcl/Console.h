#pragma once
// Runs without a window (servers, burn-in racks, CI): the seam without a desktop, the
// session's stop request and the terminal. Nothing here opens a display or starts the
// desktop's libraries. User-interface (main) thread only.
#include <string>

namespace vcl {

// From here on SIGINT, SIGTERM and SIGHUP no longer end the process: they wait for
// WaitForStopRequest. Call before any other thread starts (threads inherit it).
void HoldStopSignals();
// Waits up to `milliseconds`; true at once when a stop request has arrived (also one that
// arrived before the call).
bool WaitForStopRequest(int milliseconds);
// While the run stops after its end: waits up to `milliseconds` for the user to ask again
// to end; true once they have (also before the call). That is a second SIGINT or SIGTERM
// since HoldStopSignals, whichever came first (SIGHUP counts for neither: a session's end
// sends it together with SIGTERM); on Windows a second Ctrl+C or Ctrl+Break, or the
// console's close at any time (the system ends the process a few seconds after it).
bool WaitForRepeatedStopRequest(int milliseconds);
// The name of the stop request that arrived ("SIGINT", "SIGTERM", "SIGHUP"; on Windows
// "CTRL_C", "CTRL_BREAK", "CTRL_CLOSE"), or "" while none has.
std::string StopRequestName();

// Installs the seam of a run without a window, unless a test double is installed: the
// system's clock, processors and paths; the shutdown request as the desktop sends it;
// MessageBeep rings the terminal's bell where standard error is a terminal; dialogs and error
// boxes are written to standard error. Call after HoldStopSignals.
void InitializeConsole();
// Gives a shutdown request still being sent a moment to go out. Call once at the end.
void FinishConsole();

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Makes the terminal on standard output (or, with `standardError`, on standard error)
// interpret escape sequences where it has such a mode (a Windows console's virtual-terminal
// processing; POSIX terminals always do). True when "\x1b[K" then erases to the end of the
// line; false where it would print as it stands (an older Windows console).
bool EnableTerminalEscapes(bool standardError);

// How a user asks a run without a window to stop, as its help names it ("SIGINT or SIGTERM";
// on Windows "Ctrl+C or Ctrl+Break").
const char* StopRequestText();

}  // namespace vcl
