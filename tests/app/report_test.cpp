// The run report's formatters: a table of reports, each with the exact JSON, exposition text
// and event records it must give.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/RunReport.h"

namespace {

// Slot is the worker's own index and Cpu the system's processor number; the two may differ. Index
// 0 of Checks is the floating-point check and index 1 the integer one, the order in which the
// expected texts list them.
TProcessorReport Row(std::uint32_t slot, std::int32_t cpu, TCheckReport f, TCheckReport i) {
  TProcessorReport p;
  p.Slot = slot;
  p.Cpu = cpu;
  p.Checks[0] = f;
  p.Checks[1] = i;
  return p;
}

// Two processors (the second and fourth the system has), a 10-second run that lasted it.
TRunReport CleanRun() {
  TRunReport r;
  r.Version = "1.0";
  r.Host = "node17";
  r.StartUnix = 1797429600;  // 2026-12-16T14:00:00Z
  r.EndUnix = 1797429610;
  r.DurationRequestedSeconds = 10;
  // The extra 0.0004 shows the rounding to three decimals: both the JSON and the metrics must
  // print 10.000.
  r.DurationSeconds = 10.0004;
  r.Ended = true;
  r.EndedBy = "duration";
  r.ExitCode = 0;
  r.CpusOnline = 4;
  // The second file has a checksum but is not verified, so the two must be reported independently
  // of each other.
  r.DataFiles = {{"fF.dat", "ab12", true}, {"fI.dat", "cd34", false}};
  // Slots 0 and 1 sit on CPUs 1 and 3, so output that printed the slot in place of the CPU would
  // not match. The empty third value of each check becomes null in the JSON.
  r.Processors = {Row(0, 1, {19000, 0, {}}, {800, 0, {}}), Row(1, 3, {18950, 0, {}}, {790, 0, {}})};
  return r;
}

// Errors on one processor's float check, no --duration, ended by SIGTERM; fI.dat not loaded,
// a host name that needs escaping.
TRunReport FailedRun() {
  TRunReport r = CleanRun();
  r.Host = "a\"b\\c\n";
  // An absent duration is null in the JSON and the start event, while the metrics drop its three
  // lines altogether.
  r.DurationRequestedSeconds.reset();
  r.DurationSeconds = 84.8;
  // The end time is set apart from the measured 84.8 seconds: 1797429600 + 85 = 1797429685, which
  // prints as 14:01:25.
  r.EndUnix = r.StartUnix + 85;
  r.EndedBy = "SIGTERM";
  r.ExitCode = 1;
  // An empty checksum prints as null, not as an empty string. The file's metric stays 0, as in the
  // clean run.
  r.DataFiles[1] = {"fI.dat", "", false};
  // Three errors, the first at 12.44, which the JSON rounds to one decimal, 12.4. The metrics
  // carry only the count.
  r.Processors[1].Checks[0] = {18950, 3, 12.44};  // floating point
  return r;
}

// EndUnix and ExitCode keep the clean run's values, so the end metrics can be left out only by
// looking at Ended.
TRunReport Running() {
  TRunReport r = CleanRun();
  r.Ended = false;
  r.EndedBy.clear();
  r.DurationSeconds = 5;
  return r;
}

// The metrics are a std::string because the failed run's text is built by Edited; the other texts
// are plain literals.
struct TCase {
  const char* name;
  TRunReport report;
  const char* json;
  std::string metrics;
  const char* start;
  const char* end;
};

// The base text for Edited as well as the clean run's expectation, so a change to a line here must
// be repeated in the edits that name that line.
const char* const kCleanMetrics = R"(# HELP dravenkel_info The program's version.
# TYPE dravenkel_info gauge
dravenkel_info{version="1.0"} 1
# HELP dravenkel_running 1 while the run goes on, 0 once it has ended.
# TYPE dravenkel_running gauge
dravenkel_running 0
# HELP dravenkel_run_start_time_seconds When the run started, Unix time.
# TYPE dravenkel_run_start_time_seconds gauge
dravenkel_run_start_time_seconds 1797429600
# HELP dravenkel_run_duration_seconds Seconds the check workers have run.
# TYPE dravenkel_run_duration_seconds gauge
dravenkel_run_duration_seconds 10.000
# HELP dravenkel_run_duration_requested_seconds The run time asked for with --duration.
# TYPE dravenkel_run_duration_requested_seconds gauge
dravenkel_run_duration_requested_seconds 10
# HELP dravenkel_cpus_online Processors the system has online.
# TYPE dravenkel_cpus_online gauge
dravenkel_cpus_online 4
# HELP dravenkel_errors_total Errors counted by a check on a processor in this run.
# TYPE dravenkel_errors_total counter
dravenkel_errors_total{cpu="1",check="float"} 0
dravenkel_errors_total{cpu="1",check="int"} 0
dravenkel_errors_total{cpu="3",check="float"} 0
dravenkel_errors_total{cpu="3",check="int"} 0
# HELP dravenkel_passes_total Passes a check completed on a processor in this run.
# TYPE dravenkel_passes_total counter
dravenkel_passes_total{cpu="1",check="float"} 19000
dravenkel_passes_total{cpu="1",check="int"} 800
dravenkel_passes_total{cpu="3",check="float"} 18950
dravenkel_passes_total{cpu="3",check="int"} 790
# HELP dravenkel_data_file_verified 1 when the reference data file's own checksum matched, else 0.
# TYPE dravenkel_data_file_verified gauge
dravenkel_data_file_verified{file="fF.dat"} 1
dravenkel_data_file_verified{file="fI.dat"} 0
# HELP dravenkel_last_run_end_time_seconds When the run ended, Unix time.
# TYPE dravenkel_last_run_end_time_seconds gauge
dravenkel_last_run_end_time_seconds 1797429610
# HELP dravenkel_last_run_exit_code The run's exit status.
# TYPE dravenkel_last_run_exit_code gauge
dravenkel_last_run_exit_code 0
)";

// `text` with each line `from` replaced by `to` (removed when `to` is empty): the other
// reports' exposition told as its difference from the clean run's.
std::string Edited(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& edits) {
  // Edits apply in order, each to the result of the one before. A search string must run to the
  // end of its line, since the newline is part of the match, but may span several lines, as
  // kRequested and kEnd do.
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from + "\n");
    // An edit that matches nothing would leave the expectation silently unchanged. The callers are
    // namespace-scope initializers, so this exception ends the program before a test runs.
    if (at == std::string::npos) throw std::logic_error("no line " + from);
    // The extra 1 takes in the newline, so a removed line leaves no blank one behind.
    text.replace(at, from.size() + 1, to.empty() ? "" : to + "\n");
  }
  return text;
}

// No newline at the end, because Edited adds it. This must stay above kFailedMetrics: strings at
// namespace scope are constructed in order of definition, and a later one would be read before it
// exists.
const std::string kRequested =
    "# HELP dravenkel_run_duration_requested_seconds The run time asked for with --duration.\n"
    "# TYPE dravenkel_run_duration_requested_seconds gauge\n"
    "dravenkel_run_duration_requested_seconds 10";
const std::string kEnd =
    "# HELP dravenkel_last_run_end_time_seconds When the run ended, Unix time.\n"
    "# TYPE dravenkel_last_run_end_time_seconds gauge\n"
    "dravenkel_last_run_end_time_seconds 1797429610\n"
    "# HELP dravenkel_last_run_exit_code The run's exit status.\n"
    "# TYPE dravenkel_last_run_exit_code gauge\n"
    "dravenkel_last_run_exit_code 0";

// No requested duration (no such metric), errors on CPU 3's float check, exit 1.
const std::string kFailedMetrics =
    Edited(kCleanMetrics,
           {{"dravenkel_run_duration_seconds 10.000", "dravenkel_run_duration_seconds 84.800"},
            {kRequested, ""},
            {"dravenkel_errors_total{cpu=\"3\",check=\"float\"} 0",
             "dravenkel_errors_total{cpu=\"3\",check=\"float\"} 3"},
            {"dravenkel_last_run_end_time_seconds 1797429610",
             "dravenkel_last_run_end_time_seconds 1797429685"},
            {"dravenkel_last_run_exit_code 0", "dravenkel_last_run_exit_code 1"}});

// While running: dravenkel_running 1 and nothing about the run's end.
const std::string kRunningMetrics =
    Edited(kCleanMetrics,
           {{"dravenkel_running 0", "dravenkel_running 1"},
            {"dravenkel_run_duration_seconds 10.000", "dravenkel_run_duration_seconds 5.000"},
            {kEnd, ""}});

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// In a row of cpus the CPU comes first, then passes, errors and first error for float and again
// for int: [3,18950,3,12.4,790,0,null].
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"clean", CleanRun(),
       R"({"version":"1.0","host":"node17","start":"2026-12-16T14:00:00Z",)"
       R"("end":"2026-12-16T14:00:10Z","duration_requested_s":10,"duration_s":10.000,)"
       R"("ended_by":"duration","exit_code":0,"cpus_online":4,"errors":{"float":0,"int":0},)"
       R"("data_files":{"fF.dat":{"sha256":"ab12","verified":true},)"
       R"("fI.dat":{"sha256":"cd34","verified":false}},)"
       R"("cpus":[[1,19000,0,null,800,0,null],[3,18950,0,null,790,0,null]]})"
       "\n",
       kCleanMetrics,
       R"({"event":"start","time":"2026-12-16T14:00:00Z","host":"node17","version":"1.0",)"
       R"("cpus":[1,3],"cpus_online":4,"duration_requested_s":10})"
       "\n",
       R"({"event":"end","time":"2026-12-16T14:00:10Z","ended_by":"duration","exit_code":0,)"
       R"("errors":{"float":0,"int":0}})"
       "\n"},
      {"failed", FailedRun(),
       R"({"version":"1.0","host":"a\"b\\c\u000a","start":"2026-12-16T14:00:00Z",)"
       R"("end":"2026-12-16T14:01:25Z","duration_requested_s":null,"duration_s":84.800,)"
       R"("ended_by":"SIGTERM","exit_code":1,"cpus_online":4,"errors":{"float":3,"int":0},)"
       R"("data_files":{"fF.dat":{"sha256":"ab12","verified":true},)"
       R"("fI.dat":{"sha256":null,"verified":false}},)"
       R"("cpus":[[1,19000,0,null,800,0,null],[3,18950,3,12.4,790,0,null]]})"
       "\n",
       kFailedMetrics,
       R"({"event":"start","time":"2026-12-16T14:00:00Z","host":"a\"b\\c\u000a",)"
       R"("version":"1.0","cpus":[1,3],"cpus_online":4,"duration_requested_s":null})"
       "\n",
       R"({"event":"end","time":"2026-12-16T14:01:25Z","ended_by":"SIGTERM","exit_code":1,)"
       R"("errors":{"float":3,"int":0}})"
       "\n"},
  };
  return cases;
}

TEST(RunReport, EachReportGivesItsExactJsonMetricsAndEvents) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatReportJson(c.report), c.json);
    EXPECT_EQ(FormatReportMetrics(c.report), c.metrics);
    EXPECT_EQ(FormatStartEvent(c.report), c.start);
    EXPECT_EQ(FormatEndEvent(c.report), c.end);
  }
}

TEST(RunReport, MetricsOfARunningRunSayItRunsAndNothingOfItsEnd) {
  EXPECT_EQ(FormatReportMetrics(Running()), kRunningMetrics);
}

// The last argument, 0, selects the float check. Slot 1 becomes "processor" and CPU 3 "cpu"; the
// time comes from the first argument, 12 seconds after the start, not from the report.
TEST(RunReport, ErrorEventNamesSlotOperatingSystemCpuCheckAndNewCount) {
  const TRunReport r = FailedRun();
  EXPECT_EQ(FormatErrorEvent(r.StartUnix + 12, r.Processors[1], 0),
            R"({"event":"errors","time":"2026-12-16T14:00:12Z","processor":1,"cpu":3,)"
            R"("check":"float","errors":3})"
            "\n");
}

// A Kubernetes termination message holds 4096 bytes: 40 processors after a day's run (pass
// counts of 8 digits, a first error on every check) must fit with room to spare.
TEST(RunReport, FortyProcessorsAfterADayFitATerminationMessage) {
  TRunReport r = CleanRun();
  r.Host = std::string(63, 'h');
  r.DataFiles = {{"fF.dat", std::string(64, 'f'), true}, {"fI.dat", std::string(64, 'a'), true}};
  r.Processors.clear();
  // CPU numbers 100 to 139 take three digits each. One row is then 42 characters, such as
  // [100,99999999,7,86399.9,9999999,7,86399.9], and all forty with their commas 1719.
  for (std::uint32_t k = 0; k < 40; ++k)
    r.Processors.push_back(
        Row(k, std::int32_t(k + 100), {99999999, 7, 86399.9}, {9999999, 7, 86399.9}));
  // The bound of 3600 keeps 496 bytes of the 4096 free.
  EXPECT_LT(FormatReportJson(r).size(), 3600u);
}

// -1 must round down into the previous day rather than towards zero. 2000 is a leap year although
// it is a century, and the last value does not fit a signed 32-bit integer.
TEST(RunReport, Rfc3339InUtc) {
  const struct {
    std::int64_t unix;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},  {1709164800, "2024-02-29T00:00:00Z"},
      {4102444799, "2099-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rfc3339(c.unix), c.text) << c.unix;
}

TEST(RunReport, JsonQuotedEscapesQuotesBackslashesAndControlBytesOnly) {
  EXPECT_EQ(JsonQuoted("plain"), "\"plain\"");
  EXPECT_EQ(JsonQuoted("q\"b\\"), "\"q\\\"b\\\\\"");
  EXPECT_EQ(JsonQuoted(std::string("\t\x01\x1f", 3)), "\"\\u0009\\u0001\\u001f\"");
  // These bytes are negative where char is signed, so a plain signed comparison with 0x20 would
  // take them for control bytes.
  EXPECT_EQ(JsonQuoted("h\xc3\xa9"), "\"h\xc3\xa9\"");  // UTF-8 passes as it is
}

}  // namespace
