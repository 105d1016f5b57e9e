#pragma once
// The program's command line. The desktop program opens its window unless told to run
// without one; the headless program (dravenkel-cli on Linux) always runs without one:
//   Dravenkel --no-window [RUN OPTIONS]
//   dravenkel-cli [--no-window] [RUN OPTIONS]
// where the run options are [--duration TIME] [--stop-on-error] [--shutdown-on-error]
// [--json] [--report FILE] [--metrics FILE] [--events FILE].
//   Dravenkel --help | --version
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Exit codes of a run without a window, and of a command line that cannot be used.
enum TExitCode : int {
  ExitClean = 0,         // no error was counted
  ExitErrors = 1,        // an error was counted
  ExitDataInvalid = 2,   // a reference data file was missing or not valid: nothing was checked
  ExitStoppedEarly = 3,  // stopped before the requested duration, no error counted
  ExitNotStarted = 4,    // the check workers could not be started: nothing was checked
  ExitStopCutShort = 5,  // asked again to end while a worker had not yet stopped, no error
                         // counted: not a pass
  ExitUsage = 64,        // the command line could not be used, or an output file
};

// Which program reads the command line.
enum class TProgram {
  Desktop,   // the window by default; --no-window runs without one
  Headless,  // never a window: the run without one is the default
};

struct TCommandLine {
  enum TAction { Window, NoWindow, Help, Version, UsageError } Action = Window;
  // Run time in seconds; none: until a stop request.
  std::optional<std::uint64_t> DurationSeconds;
  bool Json = false;
  bool ShutdownOnError = false;
  bool StopOnError = false;
  // Output files; empty: none.
  std::string ReportFile, MetricsFile, EventsFile;
  std::string Error;  // why the command line cannot be used (UsageError)
};

// `arguments` without the program's name. A start with the window ignores the arguments it
// does not know (a file dropped on the program, an "Open with"); the options of the run
// without a window keep their usage errors.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                              TProgram program = TProgram::Desktop);
// "30s", "10m", "8h" (or bare seconds) in seconds; none for anything else, zero, or more
// than ten years.
std::optional<std::uint64_t> ParseDuration(const std::string& text);

// The texts of --help and --version, each ending with a line feed.
std::string UsageText(TProgram program = TProgram::Desktop);
std::string VersionText();
// "1.0": the program's version, as --version and the run report give it.
const char* ProgramVersion();
