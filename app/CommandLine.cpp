/*
 * Turns an argument list into a TCommandLine and supplies the help and version texts.
 * ParseCommandLine makes one pass from left to right in which a bad value ends the parse at once,
 * while the modes and the first unknown argument are only noted; the action is chosen after the
 * pass, so it does not depend on the order of the options. FileOption and ParseDuration serve that
 * pass. UsageText repeats the options and the numbers of TExitCode by hand, so a change to either
 * needs the same change there.
 */
#include "app/CommandLine.h"

#include <cctype>
#include <utility>

#include "vcl/Console.h"

// Splits the text into leading digits and a unit that must be the whole rest: "10m" gives 10 * 60
// = 600, while "1h30m" leaves the unit "h30m" and is refused. A sign, a leading blank or an empty
// text yields no digits and so no value.
std::optional<std::uint64_t> ParseDuration(const std::string& text) {
  constexpr std::uint64_t kMaxSeconds = 10ull * 366 * 24 * 3600;
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // Twelve digits at most keep std::stoull from throwing and the product from overflowing:
  // 999999999999 * 3600 is about 3.6e15, far inside 64 bits. Leading zeros count as digits too.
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
  // The limit is 316224000 seconds, so 87840h just passes and 87841h does not.
  if (seconds == 0 || seconds > kMaxSeconds) return std::nullopt;
  return seconds;
}

namespace {

// The field an output file option (--report FILE or --report=FILE, ...) fills; null for any
// other argument.
std::string* FileOption(TCommandLine& line, const std::string& argument) {
  // Without '=' find gives npos and substr keeps the whole argument, so both forms compare by the
  // same name.
  const std::string name = argument.substr(0, argument.find('='));
  if (name == "--report") return &line.ReportFile;
  if (name == "--metrics") return &line.MetricsFile;
  if (name == "--events") return &line.EventsFile;
  return nullptr;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, TProgram program) {
  TCommandLine line;
  // Returns a copy of the line with the fields filled so far still in it, so a caller must look at
  // Action before using them.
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
    } else if (a == "--stop-on-error") {
      line.StopOnError = runOption = true;
    } else if (std::string* file = FileOption(line, a)) {
      const std::string name = a.substr(0, a.find('='));
      // The first '=' ends the name, so "--report=a=b" names the file "a=b". Without one the next
      // argument is the value whatever it looks like, even "--json", and ++i keeps the loop from
      // reading it again.
      if (a.size() > name.size()) {
        *file = a.substr(name.size() + 1);
      } else {
        if (i + 1 >= arguments.size()) return fail(name + " needs a file name");
        *file = arguments[++i];
      }
      // "--report=" must stop here, since an empty field means that no output was asked for.
      if (file->empty()) return fail(name + " needs a file name");
      runOption = true;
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
  // Two outputs in one file would overwrite each other.
  const std::pair<const char*, const std::string*> files[] = {{"--report", &line.ReportFile},
                                                              {"--metrics", &line.MetricsFile},
                                                              {"--events", &line.EventsFile}};
  // Empty fields are skipped, or two options not given would count as the same file. This precedes
  // the choice of the action, so a clash is a usage error even beside --help.
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = a + 1; b < 3; ++b)
      if (!files[a].second->empty() && *files[a].second == *files[b].second)
        return fail(std::string(files[a].first) + " and " + files[b].first + " name the same file");
  if (help) {
    line.Action = TCommandLine::Help;
  } else if (version) {
    line.Action = TCommandLine::Version;
  } else if (noWindow || runOption) {
    // The desktop program given just "x.txt" never gets here and opens its window; the headless
    // one refuses it. An unknown argument is reported ahead of a lacking --no-window.
    if (!unknown.empty()) return fail("unknown argument: \"" + unknown + "\"");
    if (!noWindow)
      return fail(
          "--duration, --stop-on-error, --shutdown-on-error, --json, --report, --metrics and "
          "--events go with --no-window");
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
          ? "Usage: " + name +
                " [--duration TIME] [--stop-on-error] [--shutdown-on-error]\n"
                "                     [--json] [--report FILE] [--metrics FILE] [--events FILE]\n"
          : "Usage: " + name +
                " [--no-window [--duration TIME] [--stop-on-error] [--shutdown-on-error]\n"
                "                              [--json] [--report FILE] [--metrics FILE]\n"
                "                              [--events FILE]]\n";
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
  // The headless parser accepts --no-window too, but it changes nothing there, so its help leaves
  // it out.
  if (!headless)
    text +=
        "  --no-window          run without a window (no display needed) and print the\n"
        "                       totals every second; " +
        stop + " ends the run\n";
  text +=
      "  --duration TIME      end the run after TIME: 30s, 10m, 8h (default: until stopped)\n"
      "  --stop-on-error      end the run at the first error counted\n"
      "  --shutdown-on-error  ask the system to power off at an error, as AutoShutdown does\n"
      "  --json               print the run report (JSON) alone on standard output at the\n"
      "                       end; the status lines then go to standard error\n"
      "  --report FILE        write the run report (JSON) to FILE at the end, atomically\n"
      "  --metrics FILE       keep Prometheus metrics in FILE (name it *.prom for the node\n"
      "                       exporter's textfile collector), rewritten every 5 seconds\n"
      "  --events FILE        append JSON Lines to FILE: the start, each change of an error\n"
      "                       count, the end (a start without an end: the run did not finish)\n"
      "  --help               show this text\n"
      "  --version            show the version\n"
      "\n"
      "Exit status: 0 no error counted; 1 an error counted; 2 a reference data file\n"
      "(fF.dat, fI.dat) missing or not valid (nothing checked); 3 stopped before the\n"
      "requested --duration, no error counted; 4 the check workers could not be started;\n"
      "5 asked again to end while a worker had not yet stopped, no error counted;\n"
      "64 a command line that cannot be used, or an output file that cannot be written.\n"
      "The event log Dravenkel.log lies beside the executable.\n";
  return text;
}

const char* ProgramVersion() {
  return "1.0";
}

std::string VersionText() {
  return std::string("Dravenkel ") + ProgramVersion() + "\n";
}
