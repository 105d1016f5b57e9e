// The command line: which action each one asks for, the durations, the usage errors; and the
// digest the run without a window reports for its data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Sha256.h"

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

TEST(Sha256, KnownDigests) {
  auto digest = [](const std::string& s) {
    return Sha256Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(digest(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

}  // namespace
