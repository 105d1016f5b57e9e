#pragma once
// The event log, Dravenkel.log: one time-stamped line per call, beside the executable or in
// the user's state folder where the executable's folder cannot be written. Needs no window:
// the window and the run without one log through it alike.
#include <string>

// Appends one time-stamped line ("%s: \t %s \r\n"), whole or not at all. Raises nothing; the
// first line that cannot be written to a log is said on standard error, with the log's path
// and the reason. User-interface thread only.
void WriteLog(std::string message);
// Renders, with the time now, the log line that a hardware fault outside the check workers
// leaves before it ends the program ("Dravenkel Crashed: <fault> outside the check
// workers"), and installs the fault handlers (vcl/Faults.h). Called at the start and at
// every monitor tick, so the line's time is at most a tick old. User-interface thread only.
void RenewFaultNotice();
