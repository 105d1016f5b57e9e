#include "app/CommandLine.h"

#include <cctype>

#include "vcl/Console.h"

std::optional<std::uint64_t> ParseDuration(const std::string& text) {
  constexpr std::uint64_t kMaxSeconds = 10ull * 366 * 24 * 3600;
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits == 0 || digits > 12) return std::nullopt;
  const std::string unit = text.substr(digits);
  std::uint64_t scale;
  if (unit.empty() || unit == "s")
    scale = 1;
  else if (unit == "m")
    scale = 60;
  else if (unit == "h")
    scale = 3600;
  else
    return std::nullopt;
  const std::uint64_t seconds = std::stoull(text.substr(0, digits)) * scale;
  if (seconds == 0 || seconds > kMaxSeconds) return std::nullopt;
  return seconds;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, TProgram program) {
  TCommandLine line;
  auto fail = [&line](const std::string& error) {
    line.Action = TCommandLine::UsageError;
    line.Error = error;
    return line;
  };
  bool noWindow = program == TProgram::Headless, help = false, version = false, runOption = false;
  std::string unknown;  // the first argument not known
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--no-window") {
      noWindow = true;
    } else if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--json") {
      line.Json = runOption = true;
    } else if (a == "--shutdown-on-error") {
      line.ShutdownOnError = runOption = true;
    } else if (a == "--duration" || a.rfind("--duration=", 0) == 0) {
      std::string value;
      if (a == "--duration") {
        if (i + 1 >= arguments.size())
          return fail("--duration needs a time, such as 30s, 10m or 8h");
        value = arguments[++i];
      } else {
        value = a.substr(std::string("--duration=").size());
      }
      line.DurationSeconds = ParseDuration(value);
      if (!line.DurationSeconds)
        return fail("not a duration: \"" + value +
                    "\" (use a positive number with s, m or h, such as 30s, 10m or 8h)");
      runOption = true;
    } else if (unknown.empty()) {
      unknown = a;
    }
  }
  if (help) {
    line.Action = TCommandLine::Help;
  } else if (version) {
    line.Action = TCommandLine::Version;
  } else if (noWindow || runOption) {
    if (!unknown.empty()) return fail("unknown argument: \"" + unknown + "\"");
    if (!noWindow) return fail("--duration, --json and --shutdown-on-error go with --no-window");
    line.Action = TCommandLine::NoWindow;
  }
  // Otherwise the window, whatever else the line holds.
  return line;
}

std::string UsageText(TProgram program) {
  const bool headless = program == TProgram::Headless;
  const std::string name = headless ? "dravenkel-cli" : "Dravenkel";
  const std::string stop = vcl::StopRequestText();
  std::string text =
      headless
          ? "Usage: " + name + " [--duration TIME] [--json] [--shutdown-on-error]\n"
          : "Usage: " + name + " [--no-window [--duration TIME] [--json] [--shutdown-on-error]]\n";
  text += "       " + name +
          " --help | --version\n"
          "\n"
          "Checks every processor's floating-point and integer units for arithmetic errors.\n";
  text += headless
              ? "Runs without a window (no display needed) and prints the totals every second;\n"
                "" + stop +
                    " ends the run.\n"
              : "Without options it opens its window.\n";
  text += "\n";
  if (!headless)
    text +=
        "  --no-window          run without a window (no display needed) and print the\n"
        "                       totals every second; " +
        stop + " ends the run\n";
  text +=
      "  --duration TIME      end the run after TIME: 30s, 10m, 8h (default: until stopped)\n"
      "  --json               end with one JSON object: duration, processors, passes and\n"
      "                       errors per processor and check, the data files' digests\n"
      "  --shutdown-on-error  ask the system to power off at an error, as AutoShutdown does\n"
      "  --help               show this text\n"
      "  --version            show the version\n"
      "\n"
      "Exit status: 0 no error counted, 1 an error counted, 2 a reference data file\n"
      "(fF.dat, fI.dat) missing or not valid (nothing checked), 4 the check workers could\n"
      "not be started, 64 a command line that cannot be used. The event log Dravenkel.log\n"
      "lies beside the executable.\n";
  return text;
}

std::string VersionText() {
  return "Dravenkel 1.0\n";
}
