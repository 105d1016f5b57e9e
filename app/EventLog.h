#pragma once
// The event log, Dravenkel.log: one time-stamped line per call, beside the executable or in
// the user's state folder where the executable's folder cannot be written. Needs no window:
// the window and the run without one log through it alike.
#include <string>

// Appends one time-stamped line ("%s: \t %s \r\n"), whole or not at all. Raises nothing; the
// first line that cannot be written to a log is said on standard error, with the log's path
// and the reason. User-interface thread only.
void WriteLog(std::string message);
