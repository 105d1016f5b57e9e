#include "app/Unattended.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/EventLog.h"
#include "app/Monitor.h"
#include "app/RunReport.h"
#include "app/StatusLine.h"
#include "engine/Check.h"
#include "engine/ReferenceFile.h"
#include "engine/RunState.h"
#include "engine/Sha256.h"
#include "vcl/Console.h"
#include "vcl/OutputFile.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// The monitor's period, as the window's timer.
constexpr int kTickMilliseconds = 200;
// How often the metrics file is rewritten while the run goes on.
constexpr int kMetricsSeconds = 5;

std::string Elapsed(std::uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", (unsigned long long)(seconds / 3600),
                (unsigned long long)(seconds / 60 % 60), (unsigned long long)(seconds % 60));
  return text;
}

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The data as loaded (header and table, and the checksum that verified them: the whole file
// when it holds nothing else).
template <class Header, class Value>
std::string Digest(const Header& header, const Value* table, bool verified) {
  std::vector<std::uint8_t> bytes = EncodeHeader(header);
  const std::size_t size =
      TableBytes(TablePairs(header.Iterations, header.Stride), Header::PairSize);
  const auto* values = reinterpret_cast<const std::uint8_t*>(table);
  bytes.insert(bytes.end(), values, values + size);
  if (verified) AppendChecksum(bytes);
  return Sha256Hex(bytes.data(), bytes.size());
}

class TUnattendedRun : public TRunState {
 public:
  explicit TUnattendedRun(const TCommandLine& options)
      : m_options(options), m_status(options.Json ? stderr : stdout) {}

  int Run() {
    WriteLog("Dravenkel started!");
    RenewFaultNotice();
    vcl::SYSTEM_INFO info;
    vcl::GetSystemInfo(&info);
    ProcessorCount = info.dwNumberOfProcessors;
    Begin();
    if (!Load()) return Finish(ExitDataInvalid, "data");
    try {
      StartWorkers();
    } catch (const vcl::Exception& e) {
      std::fprintf(stderr, "Dravenkel: cannot start the check workers: %s\n", e.Message.c_str());
      StopWorkers();
      return Finish(ExitNotStarted, "workers");
    }
    m_start = Clock::now();
    const std::string endedBy = Monitor();
    Stop();
    int code = ExitClean;
    if (m_anyError)
      code = ExitErrors;
    else if (m_leftRunning)
      code = ExitStopCutShort;
    else if (m_options.DurationSeconds && endedBy != "duration")
      code = ExitStoppedEarly;
    return Finish(code, endedBy);
  }

 private:
  // The report's fixed part, the start record and the first metrics file.
  void Begin() {
    m_report.Version = ProgramVersion();
    m_report.Host = vcl::HostName();
    m_begin = Clock::now();
    m_report.StartUnix = m_report.EndUnix = UnixNow();
    m_report.DurationRequestedSeconds = m_options.DurationSeconds;
    m_report.CpusOnline = vcl::OnlineProcessorCount();
    for (std::uint32_t k = 0; k < Slots(); ++k) {
      TProcessorReport row;
      row.Slot = k;
      row.Cpu = vcl::SystemProcessorNumber(k);
      m_report.Processors.push_back(row);
    }
    m_report.DataFiles = {{"fF.dat", "", false}, {"fI.dat", "", false}};
    Append(m_options.EventsFile, FormatStartEvent(m_report));
    WriteMetrics();
  }

  // Reads both files; false when either is missing or not valid (nothing is checked then).
  bool Load() {
    bool ok = true;
    LoadReferenceData(LoggingLoadHooks([&ok](const std::string& line, bool allocation) {
      std::fprintf(stderr, "Dravenkel: %s\n", line.c_str());
      if (allocation) vcl::outside().ShowMessage("Allocate Memory Error!");
      ok = false;
    }));
    if (FloatReference) {
      m_report.DataFiles[FloatCheck].Sha256 =
          Digest(TFloatHeader{FloatIterations, FloatStride, FloatSeedA, FloatSeedB}, FloatReference,
                 FloatVerified);
      m_report.DataFiles[FloatCheck].Verified = FloatVerified;
    }
    if (IntReference) {
      m_report.DataFiles[IntCheck].Sha256 = Digest(
          TIntHeader{IntIterations, IntStride, IntSeedA, IntSeedB}, IntReference, IntVerified);
      m_report.DataFiles[IntCheck].Verified = IntVerified;
    }
    return ok;
  }

  // The monitor's ticks until the duration has passed, a stop request arrives or, with
  // --stop-on-error, an error is counted. Returns what ended the run: "duration", the stop
  // request's name or "error".
  std::string Monitor() {
    Clock::time_point nextTick = m_start, nextStatus = m_start,
                      nextMetrics = m_start + std::chrono::seconds(kMetricsSeconds);
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (m_options.DurationSeconds &&
          now - m_start >= std::chrono::seconds(*m_options.DurationSeconds))
        return "duration";
      if (now >= nextTick) {
        Tick();
        if (m_anyError && m_options.StopOnError) return "error";
        nextTick = now + std::chrono::milliseconds(kTickMilliseconds);
      }
      if (now >= nextStatus) {
        Status(false);
        nextStatus += std::chrono::seconds(1);
      }
      if (now >= nextMetrics) {
        WriteMetrics();
        nextMetrics = now + std::chrono::seconds(kMetricsSeconds);
      }
      Clock::time_point wake = std::min({nextTick, nextStatus, nextMetrics});
      if (m_options.DurationSeconds)
        wake = std::min(wake, m_start + std::chrono::seconds(*m_options.DurationSeconds));
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
      if (vcl::WaitForStopRequest(int(std::max<long long>(wait.count(), 0) + 1)))
        return vcl::StopRequestName();
    }
  }

  // One look at the counters, as the window's monitor takes it (a log line and, with
  // --shutdown-on-error, a shutdown request for each worker whose count changed, a beep
  // when the grand total changed); then an event record and, for a first error, its time
  // for each count that changed.
  void Tick() {
    const TMonitorTick tick =
        MonitorTick(*this, m_lastTotal, [this] { return m_options.ShutdownOnError; });
    if (tick.ChangedWorkers != 0) m_anyError = true;
    m_totals = tick.Totals;
    if (tick.ChangedWorkers == 0) return;
    // Seconds after the report's start (loading the data came first).
    const double seconds = std::chrono::duration<double>(Clock::now() - m_begin).count();
    const std::int64_t now = UnixNow();
    for (TCheckKind kind : CheckKinds)
      for (TProcessorReport& row : m_report.Processors) {
        TCheckReport& check = row.Checks[kind];
        const std::int32_t seen = LastErrors(kind)[row.Slot];
        if (seen == check.Errors) continue;
        check.Errors = seen;
        if (!check.FirstErrorSeconds) check.FirstErrorSeconds = seconds;
        Append(m_options.EventsFile, FormatErrorEvent(now, row, kind));
      }
  }

  double SecondsRun() const {
    return std::chrono::duration<double>(Clock::now() - m_start).count();
  }

  // Every second on a terminal (one line rewritten in place), every ten seconds otherwise.
  void Status(bool last) {
    const auto seconds = std::uint64_t(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_start).count());
    const bool terminal =
        m_options.Json ? vcl::StandardErrorIsTerminal() : vcl::StandardOutputIsTerminal();
    // Off a terminal: the first status of every ten seconds (a late tick does not skip one).
    if (!terminal && !last && seconds / 10 == m_lastDecade) return;
    m_lastDecade = seconds / 10;
    char text[160];
    std::snprintf(
        text, sizeof text, "Dravenkel: %s elapsed, %u processors, FP errors %d, integer errors %d",
        Elapsed(seconds).c_str(), unsigned(ProcessorCount), int(m_totals.Float), int(m_totals.Int));
    if (terminal)
      std::fputs(RewriteStatusLine(text, m_terminalErases, m_statusLength).c_str(), m_status);
    else
      std::fprintf(m_status, "%s\n", text);
    if (terminal && last) std::fputc('\n', m_status);
    std::fflush(m_status);
  }

  // The workers' pass counts and the time run so far, into the report.
  void TakePasses() {
    m_report.DurationSeconds = SecondsRun();
    ForEachWorker([this](TCheckKind kind, std::uint32_t k, TCheckThread& w) {
      m_report.Processors[k].Checks[kind].Passes = w.Passes.load();
    });
  }

  // Stops every worker, takes the last look at the counters once none can count any more,
  // and frees the workers. Asked again to end while it waits (a second SIGINT or SIGTERM),
  // it waits no longer: a worker still running is left so (see StopWorkersForEnd).
  void Stop() {
    m_leftRunning = StopWorkersForEnd(*this, vcl::WaitForRepeatedStopRequest);
    Tick();
    TakePasses();
    FreeWorkers();
    Status(true);
  }

  int Finish(int code, const std::string& endedBy) {
    WriteLog("Dravenkel Destroyed!");
    m_report.Ended = true;
    m_report.EndedBy = endedBy;
    m_report.ExitCode = code;
    m_report.EndUnix = UnixNow();
    const std::string json = FormatReportJson(m_report);
    if (!m_options.ReportFile.empty()) {
      std::string error;
      if (!vcl::WriteFileAtomically(m_options.ReportFile, json, &error))
        std::fprintf(stderr, "Dravenkel: the run report was not written: %s\n", error.c_str());
    }
    WriteMetrics();
    Append(m_options.EventsFile, FormatEndEvent(m_report));
    if (m_options.Json) {
      std::fputs(json.c_str(), stdout);
      std::fflush(stdout);
    }
    FreeReferenceData();
    return code;
  }

  // The metrics file as the report stands (with the passes so far while running).
  void WriteMetrics() {
    if (m_options.MetricsFile.empty()) return;
    if (!m_report.Ended && m_start != Clock::time_point()) TakePasses();
    std::string error;
    if (!vcl::WriteFileAtomically(m_options.MetricsFile, FormatReportMetrics(m_report), &error))
      Unwritten(m_metricsSaid, error);
  }

  // One record for the events file, when there is one.
  void Append(const std::string& file, const std::string& record) {
    if (file.empty()) return;
    std::string error;
    if (!vcl::AppendToFile(file, record, &error)) Unwritten(m_eventsSaid, error);
  }

  // Says on standard error, once for each output, that it could not be written.
  static void Unwritten(bool& said, const std::string& error) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "Dravenkel: %s\n", error.c_str());
  }

  const TCommandLine& m_options;
  std::FILE* const m_status;  // where the status lines go: standard error with --json
  Clock::time_point m_begin;  // the report's start, before the data is loaded
  Clock::time_point m_start;  // when the workers started; unset before
  TErrorTotals m_totals;
  std::int32_t m_lastTotal = 0;
  std::uint64_t m_lastDecade = UINT64_MAX;
  // Whether the terminal erases a line's rest with an escape, and the status line's length.
  const bool m_terminalErases = vcl::EnableTerminalEscapes(m_options.Json);
  std::size_t m_statusLength = 0;
  bool m_anyError = false;
  bool m_leftRunning = false;  // the stop was cut short with a worker still running
  bool m_metricsSaid = false, m_eventsSaid = false;
  TRunReport m_report;
};

// Fails, naming the file and the reason, when an output cannot be written (better at once
// than after a run of hours): the report and the metrics are renamed into place, so their
// folder must take a new file; the events are appended, so their file must open for that
// (created when missing, as the start record would create it).
bool OutputsWritable(const TCommandLine& options) {
  std::string error;
  for (const std::string* file : {&options.ReportFile, &options.MetricsFile})
    if (!file->empty() && !vcl::FolderWritable(*file, &error)) break;
  if (error.empty() && !options.EventsFile.empty())
    vcl::AppendToFile(options.EventsFile, "", &error);
  if (error.empty()) return true;
  std::fprintf(stderr, "Dravenkel: %s\n", error.c_str());
  return false;
}

}  // namespace

int RunWithoutWindow(const TCommandLine& options) {
  if (!OutputsWritable(options)) return ExitUsage;
  vcl::HoldStopSignals();
  vcl::InitializeConsole();
  int code;
  {
    TUnattendedRun run(options);
    code = run.Run();
  }
  vcl::FinishConsole();
  return code;
}
