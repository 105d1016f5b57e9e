// The command line: which action each one asks for, the durations and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/StatusLine.h"

namespace {

// Each row is one command line and what it must parse to. A desktop start with the window
// tolerates unknown arguments; with --no-window, or in the headless program, they are usage errors
// whatever their position.
TEST(CommandLine, EachLineAsksForItsAction) {
  constexpr TProgram D = TProgram::Desktop, H = TProgram::Headless;
  struct Case {
    TProgram program;
    std::vector<std::string> args;
    TCommandLine::TAction action;
    // In seconds, empty when no duration is given: 10m is 600 and 8h is 8 * 3600 = 28800.
    std::optional<std::uint64_t> duration;
    bool json, shutdown;
  } cases[] = {
      {D, {}, TCommandLine::Window, {}, false, false},
      {D, {"--no-window"}, TCommandLine::NoWindow, {}, false, false},
      {D, {"--no-window", "--duration", "30s"}, TCommandLine::NoWindow, 30, false, false},
      {D, {"--duration=10m", "--no-window", "--json"}, TCommandLine::NoWindow, 600, true, false},
      {D,
       {"--no-window", "--shutdown-on-error", "--duration", "8h"},
       TCommandLine::NoWindow,
       28800,
       false,
       true},
      {D, {"--help"}, TCommandLine::Help, {}, false, false},
      {D, {"--no-window", "--help"}, TCommandLine::Help, {}, false, false},
      {D, {"--version"}, TCommandLine::Version, {}, false, false},
      {D, {"--json"}, TCommandLine::UsageError, {}, true, false},
      {D, {"--duration", "5s"}, TCommandLine::UsageError, 5, false, false},
      {D, {"--no-window", "--duration"}, TCommandLine::UsageError, {}, false, false},
      {D, {"--no-window", "--duration", "soon"}, TCommandLine::UsageError, {}, false, false},
      {D, {"--no-window", "-x"}, TCommandLine::UsageError, {}, false, false},
      {D, {"-x", "--no-window"}, TCommandLine::UsageError, {}, false, false},
      {D, {"--json", "C:\\Users\\me\\notes.txt"}, TCommandLine::UsageError, {}, true, false},
      // A start with the window ignores what it does not know: a file dropped on the
      // program, "Open with", a launcher's extra arguments.
      {D, {"fF.dat"}, TCommandLine::Window, {}, false, false},
      {D, {"C:\\Users\\me\\notes.txt", "-x"}, TCommandLine::Window, {}, false, false},
      // The headless program runs without a window, with or without --no-window.
      {H, {}, TCommandLine::NoWindow, {}, false, false},
      {H, {"--duration", "5s", "--json"}, TCommandLine::NoWindow, 5, true, false},
      {H, {"--no-window", "--shutdown-on-error"}, TCommandLine::NoWindow, {}, false, true},
      {H, {"--version"}, TCommandLine::Version, {}, false, false},
      {H, {"fF.dat"}, TCommandLine::UsageError, {}, false, false},
      {H, {"--duration", "soon"}, TCommandLine::UsageError, {}, false, false},
  };
  for (const Case& c : cases) {
    std::string line = c.program == H ? "headless: " : "desktop: ";
    for (const auto& a : c.args) line += a + " ";
    // The rows share the assertions below, so the trace names the command line that failed.
    SCOPED_TRACE(line);
    const TCommandLine parsed = ParseCommandLine(c.args, c.program);
    EXPECT_EQ(parsed.Action, c.action);
    // A refused line must explain itself, and nothing more is compared: the duration, json and
    // shutdown columns of such a row have no effect.
    if (c.action == TCommandLine::UsageError) {
      EXPECT_FALSE(parsed.Error.empty());
      continue;
    }
    EXPECT_EQ(parsed.DurationSeconds, c.duration);
    EXPECT_EQ(parsed.Json, c.json);
    EXPECT_EQ(parsed.ShutdownOnError, c.shutdown);
  }
}

// No program is passed to ParseCommandLine here, and --report and --stop-on-error are then refused
// without --no-window. A file name may be the next argument or follow an equals sign; a missing or
// empty name is refused, and so is the same name for two outputs.
TEST(CommandLine, OutputFilesAndStopOnError) {
  struct Case {
    std::vector<std::string> args;
    const char *report, *metrics, *events;
    bool stopOnError;
    // False expects a usage error; the row's file names and stopOnError are then not compared.
    bool usable;
  } cases[] = {
      {{"--no-window", "--report", "r.json", "--metrics=m.prom", "--events", "e.jsonl"},
       "r.json",
       "m.prom",
       "e.jsonl",
       false,
       true},
      {{"--no-window", "--stop-on-error", "--report=a b/r.json"}, "a b/r.json", "", "", true, true},
      // A file name that looks like an option is still the file's name.
      {{"--no-window", "--events", "--json"}, "", "", "--json", false, true},
      {{"--no-window", "--report"}, "", "", "", false, false},
      {{"--no-window", "--metrics="}, "", "", "", false, false},
      {{"--no-window", "--report", "x", "--events", "x"}, "", "", "", false, false},
      {{"--no-window", "--metrics=x", "--events=x"}, "", "", "", false, false},
      {{"--report", "r.json"}, "", "", "", false, false},
      {{"--stop-on-error"}, "", "", "", false, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const TCommandLine parsed = ParseCommandLine(c.args);
    if (!c.usable) {
      EXPECT_EQ(parsed.Action, TCommandLine::UsageError);
      EXPECT_FALSE(parsed.Error.empty());
      continue;
    }
    EXPECT_EQ(parsed.Action, TCommandLine::NoWindow);
    EXPECT_EQ(parsed.ReportFile, c.report);
    EXPECT_EQ(parsed.MetricsFile, c.metrics);
    EXPECT_EQ(parsed.EventsFile, c.events);
    EXPECT_EQ(parsed.StopOnError, c.stopOnError);
  }
}

// A bare number counts as seconds and the units are lower-case s, m and h; zero, signs, fractions
// and inner spaces give no value. 87600h is 87600 * 3600 = 315360000. 999999999999h would be about
// 3.6e15 seconds, which still fits in 64 bits, so it takes an upper limit, not an overflow check,
// to refuse it.
TEST(CommandLine, Durations) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> seconds;
  } cases[] = {{"30s", 30},
               {"10m", 600},
               {"8h", 28800},
               {"45", 45},
               {"0s", {}},
               {"", {}},
               {"s", {}},
               {"5d", {}},
               {"-5s", {}},
               {"1.5h", {}},
               {"5 s", {}},
               {"87600h", 315360000},
               {"999999999999h", {}},
               {"5S", {}}};
  for (const Case& c : cases) EXPECT_EQ(ParseDuration(c.text), c.seconds) << c.text;
}

// A status line rewritten in place: the escape where the terminal erases with it, else
// blanks over what the previous, longer line left.
TEST(StatusLine, RewritesThePreviousLine) {
  // The field last is the length of the line being replaced. Going from 14 to the 10 characters of
  // the new text takes 4 blanks; from 10 or 5 it takes none. With erases set, the escape is
  // written whatever last is, even 0.
  struct Case {
    std::size_t last;
    std::string text;
    bool erases;
    std::string out;
  } cases[] = {
      {0, "0:00:01 ok", true, "\r0:00:01 ok\x1b[K"}, {14, "0:00:01 ok", true, "\r0:00:01 ok\x1b[K"},
      {0, "0:00:01 ok", false, "\r0:00:01 ok"},      {14, "0:00:01 ok", false, "\r0:00:01 ok    "},
      {10, "0:00:01 ok", false, "\r0:00:01 ok"},     {5, "0:00:01 ok", false, "\r0:00:01 ok"},
  };
  for (const Case& c : cases) {
    // A copy, because RewriteStatusLine reads the old length from it and stores the new one there.
    std::size_t length = c.last;
    EXPECT_EQ(RewriteStatusLine(c.text, c.erases, length), c.out) << c.last << " " << c.erases;
    // Padding blanks are not counted: after going from 14 to 10 the length is 10.
    EXPECT_EQ(length, c.text.size());
  }
}

// --help names the platform's way to stop a run, and each program's own usage.
TEST(CommandLine, UsageNamesTheProgramAndTheStopRequest) {
  const std::string desktop = UsageText(TProgram::Desktop);
  const std::string headless = UsageText(TProgram::Headless);
#ifdef _WIN32
  const char* stop = "Ctrl+C or Ctrl+Break";
#else
  const char* stop = "SIGINT or SIGTERM";
#endif
  EXPECT_NE(desktop.find(stop), std::string::npos) << desktop;
  EXPECT_NE(headless.find(stop), std::string::npos) << headless;
  // Compares two booleans: the desktop help mentions SIG exactly when this platform's stop text
  // starts with it, so on Windows it must not appear.
  EXPECT_EQ(desktop.find("SIG") != std::string::npos, std::string(stop).find("SIG") == 0);
  // Searching backwards from position 0 can match only at the start, so this checks how the text
  // begins.
  EXPECT_EQ(desktop.rfind("Usage: Dravenkel [--no-window", 0), 0u) << desktop;
  EXPECT_EQ(headless.rfind("Usage: dravenkel-cli [--duration", 0), 0u) << headless;
  // The headless program accepts --no-window, as the first test shows, but its help leaves it out.
  EXPECT_EQ(headless.find("--no-window"), std::string::npos) << headless;
}

}  // namespace
