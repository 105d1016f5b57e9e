// The monitor's tick, the shutdown request and the loading messages.
#include "app/Monitor.h"

#include "app/EventLog.h"
#include "vcl/Outside.h"

void ShutdownSystem() {
  // Windows first enables the shutdown privilege in the process token. Linux has no such
  // step: the system's policy (polkit) decides whether this user may power off, so the
  // request goes straight out. No result is examined; a refused request is silent.
  vcl::outside().RequestShutdown("Dravenkel found error in CPU/FPU! System will be shutdown.");
}

TMonitorTick MonitorTick(TRunState& state, std::int32_t& lastTotal,
                         const std::function<bool()>& shutdownArmed,
                         const std::function<void(const TErrorTotals&)>& show) {
  RenewFaultNotice();
  TMonitorTick tick;
  tick.Totals = PollErrors(state, [&](const std::string& line) {
    ++tick.ChangedWorkers;
    WriteLog(line);
    if (shutdownArmed && shutdownArmed()) ShutdownSystem();
  });
  if (show) show(tick.Totals);
  const std::int32_t total = tick.Totals.Grand();
  if (total != lastTotal) vcl::outside().MessageBeep(vcl::MB_ICONWARNING);
  lastTotal = total;
  return tick;
}

bool StopWorkersForEnd(TRunState& state, const std::function<bool(int milliseconds)>& pause) {
  state.TerminateWorkers();
  bool leftUncounted = false;
  TStopWait wait;
  wait.Pause = pause;
  wait.NotStopped = [&](TCheckKind kind, std::uint32_t processor, bool counted) {
    leftUncounted = leftUncounted || !counted;
    WriteLog(std::string(kind == FloatCheck ? "Floating Point" : "Integer Operaions") +
             (counted ? " check did not stop" : " check still running") + ", Processor #" +
             vcl::IntToStr(processor));
  };
  state.WaitForWorkers(wait);
  return leftUncounted;
}

TLoadHooks LoggingLoadHooks(std::function<void(const std::string& line, bool allocation)> then) {
  auto say = [then](const std::string& line, bool allocation) {
    WriteLog(line);
    if (then) then(line, allocation);
  };
  TLoadHooks hooks;
  hooks.AllocationFailed = [say](const std::string& file) {
    say("Allocate Memory Error!: " + file, true);
  };
  hooks.NotFound = [say](const std::string& file) {
    say("Reference data not found: " + file, false);
  };
  hooks.Refused = [say](const std::string& file, const std::string& reason) {
    say("Reference data not valid: " + file + ": " + reason, false);
  };
  // A file without a checksum still loads: only the log says so.
  hooks.Unverified = [](const std::string& file) { WriteLog(UnverifiedLine(file)); };
  return hooks;
}
