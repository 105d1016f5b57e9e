#pragma once
// The run without a window (Dravenkel --no-window): the same workers, monitor and event log
// as the window's, driven from the terminal. No display is needed.
#include "app/CommandLine.h"

// Runs until the duration has passed or a stop request (SIGINT, SIGTERM, SIGHUP) arrives,
// then stops the workers in order and writes the log's last line. Prints a status line every
// second (rewritten in place on a terminal, else a line every 10 seconds) and, with --json, one
// JSON object at the end. Returns the exit code (TExitCode).
int RunWithoutWindow(const TCommandLine& options);
