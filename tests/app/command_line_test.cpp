// The command line: which action each one asks for, the durations and the usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

TEST(CommandLine, EachLineAsksForItsAction) {
  struct Case {
    std::vector<std::string> args;
    TCommandLine::TAction action;
    std::optional<std::uint64_t> duration;
    bool json, shutdown;
  } cases[] = {
      {{}, TCommandLine::Window, {}, false, false},
      {{"--no-window"}, TCommandLine::NoWindow, {}, false, false},
      {{"--no-window", "--duration", "30s"}, TCommandLine::NoWindow, 30, false, false},
      {{"--duration=10m", "--no-window", "--json"}, TCommandLine::NoWindow, 600, true, false},
      {{"--no-window", "--shutdown-on-error", "--duration", "8h"},
       TCommandLine::NoWindow,
       28800,
       false,
       true},
      {{"--help"}, TCommandLine::Help, {}, false, false},
      {{"--no-window", "--help"}, TCommandLine::Help, {}, false, false},
      {{"--version"}, TCommandLine::Version, {}, false, false},
      {{"--json"}, TCommandLine::UsageError, {}, true, false},
      {{"--duration", "5s"}, TCommandLine::UsageError, 5, false, false},
      {{"--no-window", "--duration"}, TCommandLine::UsageError, {}, false, false},
      {{"--no-window", "--duration", "soon"}, TCommandLine::UsageError, {}, false, false},
      {{"--no-window", "-x"}, TCommandLine::UsageError, {}, false, false},
      {{"fF.dat"}, TCommandLine::UsageError, {}, false, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const TCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.Action, c.action);
    if (c.action == TCommandLine::UsageError) {
      EXPECT_FALSE(parsed.Error.empty());
      continue;
    }
    EXPECT_EQ(parsed.DurationSeconds, c.duration);
    EXPECT_EQ(parsed.Json, c.json);
    EXPECT_EQ(parsed.ShutdownOnError, c.shutdown);
  }
}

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

}  // namespace
