#include "app/Unattended.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/EventLog.h"
#include "app/Monitor.h"
#include "engine/Check.h"
#include "engine/ReferenceFile.h"
#include "engine/RunState.h"
#include "engine/Sha256.h"
#include "vcl/Console.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// The monitor's period, as the window's timer.
constexpr int kTickMilliseconds = 200;

std::string Elapsed(std::uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", (unsigned long long)(seconds / 3600),
                (unsigned long long)(seconds / 60 % 60), (unsigned long long)(seconds % 60));
  return text;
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

struct TWorkerReport {
  std::uint32_t Passes = 0;
  std::int32_t Errors = 0;
};

class TUnattendedRun : public TRunState {
 public:
  explicit TUnattendedRun(const TCommandLine& options) : m_options(options) {}

  int Run() {
    WriteLog("Dravenkel started!");
    vcl::SYSTEM_INFO info;
    vcl::GetSystemInfo(&info);
    ProcessorCount = info.dwNumberOfProcessors;
    if (!Load()) return Finish(ExitDataInvalid);
    try {
      StartWorkers();
    } catch (const vcl::Exception& e) {
      std::fprintf(stderr, "Dravenkel: cannot start the check workers: %s\n", e.Message.c_str());
      StopWorkers();
      return Finish(ExitNotStarted);
    }
    m_start = Clock::now();
    Monitor();
    Stop();
    return Finish(m_anyError ? ExitErrors : ExitClean);
  }

 private:
  // Reads both files; false when either is missing or not valid (nothing is checked then).
  bool Load() {
    bool ok = true;
    LoadReferenceData(LoggingLoadHooks([&ok](const std::string& line, bool allocation) {
      std::fprintf(stderr, "Dravenkel: %s\n", line.c_str());
      if (allocation) vcl::outside().ShowMessage("Allocate Memory Error!");
      ok = false;
    }));
    if (FloatReference)
      m_floatDigest = Digest(TFloatHeader{FloatIterations, FloatStride, FloatSeedA, FloatSeedB},
                             FloatReference, FloatVerified);
    if (IntReference)
      m_intDigest = Digest(TIntHeader{IntIterations, IntStride, IntSeedA, IntSeedB}, IntReference,
                           IntVerified);
    return ok;
  }

  // The monitor's ticks until the duration has passed or a stop request arrives.
  void Monitor() {
    Clock::time_point nextTick = m_start, nextStatus = m_start;
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (m_options.DurationSeconds &&
          now - m_start >= std::chrono::seconds(*m_options.DurationSeconds))
        return;
      if (now >= nextTick) {
        Tick();
        nextTick = now + std::chrono::milliseconds(kTickMilliseconds);
      }
      if (now >= nextStatus) {
        Status(false);
        nextStatus += std::chrono::seconds(1);
      }
      Clock::time_point wake = std::min(nextTick, nextStatus);
      if (m_options.DurationSeconds)
        wake = std::min(wake, m_start + std::chrono::seconds(*m_options.DurationSeconds));
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
      if (vcl::WaitForStopRequest(int(std::max<long long>(wait.count(), 0) + 1))) return;
    }
  }

  // One look at the counters, as the window's monitor takes it: a log line (and, with
  // --shutdown-on-error, a shutdown request) for each worker whose count changed, a beep
  // when the grand total changed.
  void Tick() {
    const TMonitorTick tick =
        MonitorTick(*this, m_lastTotal, [this] { return m_options.ShutdownOnError; });
    if (tick.ChangedWorkers != 0) m_anyError = true;
    m_totals = tick.Totals;
  }

  // Every second on a terminal (one line rewritten in place), every ten seconds otherwise.
  void Status(bool last) {
    const auto seconds = std::uint64_t(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_start).count());
    const bool terminal = vcl::StandardOutputIsTerminal();
    // Off a terminal: the first status of every ten seconds (a late tick does not skip one).
    if (!terminal && !last && seconds / 10 == m_lastDecade) return;
    m_lastDecade = seconds / 10;
    std::printf("%sDravenkel: %s elapsed, %u processors, FP errors %d, integer errors %d%s",
                terminal ? "\r" : "", Elapsed(seconds).c_str(), unsigned(ProcessorCount),
                int(m_totals.Float), int(m_totals.Int), terminal ? "\x1b[K" : "\n");
    if (terminal && last) std::printf("\n");
    std::fflush(stdout);
  }

  // Stops every worker, takes the last look at the counters once none can count any more,
  // and frees the workers.
  void Stop() {
    m_seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    ForEachWorker([](TCheckKind, std::uint32_t, TCheckThread& w) { w.Terminate(); });
    ForEachWorker([](TCheckKind, std::uint32_t, TCheckThread& w) {
      while (!w.Done()) std::this_thread::yield();
    });
    Tick();
    for (std::vector<TWorkerReport>& reports : m_reports) reports.assign(Slots(), {});
    ForEachWorker([this](TCheckKind kind, std::uint32_t k, TCheckThread& w) {
      m_reports[kind][k] = {w.Passes.load(), w.Errors.load()};
    });
    StopWorkers();
    Status(true);
  }

  int Finish(int code) {
    WriteLog("Dravenkel Destroyed!");
    if (m_options.Json) PrintJson(code);
    FreeReferenceData();
    return code;
  }

  void PrintJson(int code) const {
    std::string json = "{\"duration_seconds\":";
    char number[64];
    std::snprintf(number, sizeof number, "%.3f", m_seconds);
    json += number;
    json += ",\"processors\":" + std::to_string(ProcessorCount);
    json += ",\"errors\":{\"float\":" + std::to_string(m_totals.Float) +
            ",\"int\":" + std::to_string(m_totals.Int) + "}";
    json += ",\"checks\":[";
    for (std::size_t k = 0; k < m_reports[FloatCheck].size(); ++k) {
      if (k) json += ",";
      json += "{\"processor\":" + std::to_string(k);
      for (TCheckKind kind : CheckKinds) {
        const TWorkerReport& r = m_reports[kind][k];
        json += std::string(kind == FloatCheck ? ",\"float\"" : ",\"int\"") +
                ":{\"passes\":" + std::to_string(r.Passes) +
                ",\"errors\":" + std::to_string(r.Errors) + "}";
      }
      json += "}";
    }
    json += "],\"data_files\":{\"fF.dat\":" + Quoted(m_floatDigest) +
            ",\"fI.dat\":" + Quoted(m_intDigest) + "}";
    json += ",\"exit_code\":" + std::to_string(code) + "}\n";
    std::fputs(json.c_str(), stdout);
    std::fflush(stdout);
  }

  // A SHA-256 digest as a JSON string, or null where none was taken.
  static std::string Quoted(const std::string& digest) {
    return digest.empty() ? "null" : "\"sha256:" + digest + "\"";
  }

  const TCommandLine& m_options;
  Clock::time_point m_start = Clock::now();
  double m_seconds = 0;
  TErrorTotals m_totals;
  std::int32_t m_lastTotal = 0;
  std::uint64_t m_lastDecade = UINT64_MAX;
  bool m_anyError = false;
  std::string m_floatDigest, m_intDigest;
  std::vector<TWorkerReport> m_reports[CheckKindCount];  // by kind, then slot
};

}  // namespace

int RunWithoutWindow(const TCommandLine& options) {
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
