#pragma once
// What a run without a window tells a scheduler: the run report as a value, and pure
// formatters for its three outputs (the report's JSON, the Prometheus text exposition and
// the JSON Lines event records). The README's "Without a window" section describes the
// formats; these functions are their one definition.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The checks a processor's row lists, in this order: the floating-point check (0), the
// integer check (1), as the pool numbers its kinds of worker.
constexpr unsigned ReportedChecks = 2;
// "float", "int": the name of check `kind` in every output.
const char* CheckName(unsigned kind);

struct TCheckReport {
  std::uint64_t Passes = 0;
  std::int64_t Errors = 0;
  // Seconds after the run's start when the monitor first saw an error here.
  std::optional<double> FirstErrorSeconds;
};

struct TProcessorReport {
  std::uint32_t Slot = 0;  // the worker's slot: k for the k-th processor the run may use
  std::int32_t Cpu = -1;   // the operating system's number of that processor (-1: unknown)
  TCheckReport Checks[ReportedChecks];  // by check, as above
};

struct TDataFileReport {
  std::string Name;       // "fF.dat", "fI.dat"
  std::string Sha256;     // hexadecimal digest of the data as loaded; empty when not loaded
  bool Verified = false;  // the file's own checksum was present and matched
};

struct TRunReport {
  std::string Version;
  std::string Host;
  std::int64_t StartUnix = 0;  // seconds since 1970-01-01 UTC
  std::int64_t EndUnix = 0;    // likewise; meaningful once Ended
  std::optional<std::uint64_t> DurationRequestedSeconds;
  double DurationSeconds = 0;  // how long the workers ran (so far, while running)
  bool Ended = false;
  std::string EndedBy;  // "duration", a signal's name, "error", "data", "workers"
  int ExitCode = 0;
  std::uint32_t CpusOnline = 0;
  std::vector<TDataFileReport> DataFiles;
  std::vector<TProcessorReport> Processors;

  // The totals of one check over every processor (32-bit counts wrap as the workers' do).
  std::int64_t TotalErrors(unsigned kind) const;
};

// The report as one JSON object on one line, ending with a line feed.
std::string FormatReportJson(const TRunReport& report);
// The Prometheus text exposition of the report (running or ended): HELP and TYPE for every
// metric, no timestamps.
std::string FormatReportMetrics(const TRunReport& report);

// JSON Lines records, each one line ending with a line feed.
std::string FormatStartEvent(const TRunReport& report);
std::string FormatErrorEvent(std::int64_t unixTime, const TProcessorReport& processor,
                             unsigned kind);
std::string FormatEndEvent(const TRunReport& report);

// "2026-12-16T14:00:00Z" for Unix time 1797429600 (proleptic Gregorian, UTC).
std::string Rfc3339(std::int64_t unixSeconds);
// `text` as a JSON string, quotes included; bytes below 0x20, '"' and '\\' escaped.
std::string JsonQuoted(const std::string& text);
