#pragma once
// The run's reactions, shared by the window and the run without one: the monitor's tick,
// the shutdown request and the messages of loading the reference data.
#include <cstdint>
#include <functional>
#include <string>

#include "app/ErrorPoll.h"
#include "engine/RunState.h"

// Asks the system to power the machine off at once, with the message "Dravenkel found error
// in CPU/FPU! System will be shutdown." No result; every call asks again.
void ShutdownSystem();

// What one tick of the monitor saw.
struct TMonitorTick {
  TErrorTotals Totals;
  unsigned ChangedWorkers = 0;  // workers whose count changed since the previous tick
};

// One tick of the monitor: for each worker whose error count changed since the previous
// tick, one log line and, when `shutdownArmed()` says so (asked afresh for each), a shutdown
// request right after it; then `show(totals)`; then a beep (MB_ICONWARNING) when the grand
// total differs from `lastTotal`, which then takes the new total. User-interface thread only.
TMonitorTick MonitorTick(TRunState& state, std::int32_t& lastTotal,
                         const std::function<bool()>& shutdownArmed,
                         const std::function<void(const TErrorTotals&)>& show = {});

// Stops the workers at the end of a run: asks every one to stop, waits for them
// (TRunState::WaitForWorkers, bounded) and logs "Floating Point check did not stop, Processor
// #i" or "Integer Operaions check did not stop, Processor #i" for each one that did not (it
// counted one error). `pause`, when set, waits between the looks at the workers and ends
// the wait when it returns true; each worker still running then is logged as "Floating Point
// check still running, Processor #i" or "Integer Operaions check still running, Processor #i"
// and counts no error. Returns whether any was. The workers stay in their slots for the last
// look at their counts; FreeWorkers follows. User-interface thread only.
bool StopWorkersForEnd(TRunState& state, const std::function<bool(int milliseconds)>& pause = {});

// The reference data's hooks that log what goes wrong in loading: "Reference data not
// found: FILE", "Reference data not valid: FILE: REASON" and "Allocate Memory Error!: FILE";
// and UnverifiedLine(FILE) for a file without a checksum, which loads all the same. After each
// line but the last kind, `then(line, allocation)` is called when set; `allocation` is true for the
// memory error, which the caller tells the user of ("Allocate Memory Error!").
TLoadHooks LoggingLoadHooks(
    std::function<void(const std::string& line, bool allocation)> then = {});
