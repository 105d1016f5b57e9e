/*
 * Turns a TRunReport, or one row of it, into text and does nothing else: no file is opened and no
 * clock is read, so the caller fills in times and counts first. JSON is joined by hand in a fixed
 * order, with free text passed through JsonQuoted, while the metrics go through TExposition, which
 * needs Metric called before the samples that belong to it. The check index, 0 for float and 1 for
 * int, ties CheckName, TotalErrors and the rows together.
 */
#include "app/RunReport.h"

#include <charconv>
#include <cstdio>

namespace {

// `value` with `decimals` digits after the point, in the C locale whatever the process's.
std::string Fixed(double value, int decimals) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // std::to_chars writes no terminating zero, so result.ptr marks the end; 12.5 with 3 decimals
  // gives "12.500".
  return std::string(text, result.ptr);
}

std::string Number(std::int64_t value) {
  return std::to_string(value);
}

// The bare word null suits JSON only; the metrics leave the whole metric out instead.
std::string OptionalNumber(const std::optional<std::uint64_t>& value) {
  return value ? std::to_string(*value) : "null";
}

std::string ErrorTotalsJson(const TRunReport& report) {
  return "{\"float\":" + Number(report.TotalErrors(0)) +
         ",\"int\":" + Number(report.TotalErrors(1)) + "}";
}

// A label value with '\\', '"' and line feeds escaped, as the exposition format asks.
std::string LabelValue(const std::string& text) {
  // Other bytes pass unchanged, and the surrounding quotes are the caller's to add.
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Collects the exposition text: each metric's HELP and TYPE once, then its samples.
class TExposition {
 public:
  void Metric(const std::string& name, const char* type, const char* help) {
    m_text += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    // Kept for the samples that follow. The format wants a metric's samples together under its
    // header, so finish one metric before naming the next.
    m_name = name;
  }
  // A sample of the metric last named; `labels` as `key="value",...` (escaped) or empty.
  void Sample(const std::string& labels, const std::string& value) {
    m_text += m_name;
    if (!labels.empty()) m_text += "{" + labels + "}";
    m_text += " " + value + "\n";
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text, m_name;
};

}  // namespace

const char* CheckName(unsigned kind) {
  return kind == 0 ? "float" : "int";
}

std::int64_t TRunReport::TotalErrors(unsigned kind) const {
  // Adds in unsigned arithmetic, where wrapping is defined, then reads the 32 bits as signed:
  // 2147483647 + 1 gives -2147483648. `kind` must be below ReportedChecks.
  std::uint32_t total = 0;
  for (const TProcessorReport& p : Processors) total += std::uint32_t(p.Checks[kind].Errors);
  return std::int32_t(total);
}

std::string Rfc3339(std::int64_t unixSeconds) {
  // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
  std::int64_t days = unixSeconds / 86400, seconds = unixSeconds % 86400;
  // Division rounds toward zero, so a time before 1970 can leave a negative rest. Borrowing a day
  // mends it: -1 becomes day -1, second 86399, which is 1969-12-31T23:59:59Z.
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // Counts from 0000-03-01 instead, so that a leap day comes last in its year and shifts no month.
  // For 1797429600, day 20803 becomes 740271.
  days += 719468;
  // The calendar repeats after an era of 400 years, 146097 days; the subtraction makes the
  // division round down for negative days. Day 740271 is day 9786 of era 5.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Leap days are taken out before dividing by 365: (9786 - 6) / 365 is year 26, and its day is
  // 9786 - (9490 + 6) = 290.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Counted from March, five months span 153 days; day 290 gives index 9 and day 16, December 16.
  // Indexes 10 and 11 are January and February, which belong to the next civil year, hence the 1
  // added below.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", (long long)year,
                (long long)month, (long long)day, (long long)(seconds / 3600),
                (long long)(seconds / 60 % 60), (long long)(seconds % 60));
  return text;
}

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
    // character; as unsigned it is copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Ended is not looked at, so EndUnix, EndedBy and ExitCode must be set before the call.
std::string FormatReportJson(const TRunReport& report) {
  std::string json =
      "{\"version\":" + JsonQuoted(report.Version) + ",\"host\":" + JsonQuoted(report.Host) +
      ",\"start\":\"" + Rfc3339(report.StartUnix) + "\",\"end\":\"" + Rfc3339(report.EndUnix) +
      "\",\"duration_requested_s\":" + OptionalNumber(report.DurationRequestedSeconds) +
      ",\"duration_s\":" + Fixed(report.DurationSeconds, 3) +
      ",\"ended_by\":" + JsonQuoted(report.EndedBy) + ",\"exit_code\":" + Number(report.ExitCode) +
      ",\"cpus_online\":" + Number(report.CpusOnline) + ",\"errors\":" + ErrorTotalsJson(report) +
      ",\"data_files\":{";
  for (std::size_t i = 0; i < report.DataFiles.size(); ++i) {
    const TDataFileReport& file = report.DataFiles[i];
    if (i) json += ",";
    json += JsonQuoted(file.Name) +
            ":{\"sha256\":" + (file.Sha256.empty() ? "null" : JsonQuoted(file.Sha256)) +
            ",\"verified\":" + (file.Verified ? "true" : "false") + "}";
  }
  json += "},\"cpus\":[";
  for (std::size_t i = 0; i < report.Processors.size(); ++i) {
    const TProcessorReport& p = report.Processors[i];
    if (i) json += ",";
    // A row is positional: the processor, then passes, errors and first error time for float, then
    // the same three for int, such as [3,120,0,null,118,2,45.0]. Readers depend on this order.
    json += "[" + Number(p.Cpu);
    for (const TCheckReport& check : p.Checks)
      json += "," + Number(std::int64_t(check.Passes)) + "," + Number(check.Errors) + "," +
              (check.FirstErrorSeconds ? Fixed(*check.FirstErrorSeconds, 1) : "null");
    json += "]";
  }
  return json + "]}\n";
}

std::string FormatReportMetrics(const TRunReport& report) {
  TExposition out;
  out.Metric("dravenkel_info", "gauge", "The program's version.");
  out.Sample("version=\"" + LabelValue(report.Version) + "\"", "1");
  out.Metric("dravenkel_running", "gauge", "1 while the run goes on, 0 once it has ended.");
  out.Sample("", report.Ended ? "0" : "1");
  out.Metric("dravenkel_run_start_time_seconds", "gauge", "When the run started, Unix time.");
  out.Sample("", Number(report.StartUnix));
  out.Metric("dravenkel_run_duration_seconds", "gauge", "Seconds the check workers have run.");
  out.Sample("", Fixed(report.DurationSeconds, 3));
  if (report.DurationRequestedSeconds) {
    out.Metric("dravenkel_run_duration_requested_seconds", "gauge",
               "The run time asked for with --duration.");
    out.Sample("", Number(std::int64_t(*report.DurationRequestedSeconds)));
  }
  out.Metric("dravenkel_cpus_online", "gauge", "Processors the system has online.");
  out.Sample("", Number(report.CpusOnline));
  // Writes one header, then a sample for each processor and check; two processors give four
  // samples. `value` picks the count from a check's row.
  auto perProcessor = [&](const char* name, const char* help, auto value) {
    out.Metric(name, "counter", help);
    for (const TProcessorReport& p : report.Processors)
      for (unsigned kind = 0; kind < ReportedChecks; ++kind)
        out.Sample("cpu=\"" + Number(p.Cpu) + "\",check=\"" + CheckName(kind) + "\"",
                   Number(value(p.Checks[kind])));
  };
  perProcessor("dravenkel_errors_total", "Errors counted by a check on a processor in this run.",
               [](const TCheckReport& c) { return c.Errors; });
  perProcessor("dravenkel_passes_total", "Passes a check completed on a processor in this run.",
               [](const TCheckReport& c) { return std::int64_t(c.Passes); });
  out.Metric("dravenkel_data_file_verified", "gauge",
             "1 when the reference data file's own checksum matched, else 0.");
  for (const TDataFileReport& file : report.DataFiles)
    out.Sample("file=\"" + LabelValue(file.Name) + "\"", file.Verified ? "1" : "0");
  // Left out while the run goes on, when the end time and exit status would still be defaults that
  // look like results.
  if (report.Ended) {
    out.Metric("dravenkel_last_run_end_time_seconds", "gauge", "When the run ended, Unix time.");
    out.Sample("", Number(report.EndUnix));
    out.Metric("dravenkel_last_run_exit_code", "gauge", "The run's exit status.");
    out.Sample("", Number(report.ExitCode));
  }
  return out.Text();
}

std::string FormatStartEvent(const TRunReport& report) {
  std::string json = "{\"event\":\"start\",\"time\":\"" + Rfc3339(report.StartUnix) +
                     "\",\"host\":" + JsonQuoted(report.Host) +
                     ",\"version\":" + JsonQuoted(report.Version) + ",\"cpus\":[";
  for (std::size_t i = 0; i < report.Processors.size(); ++i)
    json += (i ? "," : "") + Number(report.Processors[i].Cpu);
  return json + "],\"cpus_online\":" + Number(report.CpusOnline) +
         ",\"duration_requested_s\":" + OptionalNumber(report.DurationRequestedSeconds) + "}\n";
}

// Writes the count as it stands in the row, not the increase, so the row must be updated first.
std::string FormatErrorEvent(std::int64_t unixTime, const TProcessorReport& processor,
                             unsigned kind) {
  return "{\"event\":\"errors\",\"time\":\"" + Rfc3339(unixTime) +
         "\",\"processor\":" + Number(processor.Slot) + ",\"cpu\":" + Number(processor.Cpu) +
         ",\"check\":\"" + CheckName(kind) +
         "\",\"errors\":" + Number(processor.Checks[kind].Errors) + "}\n";
}

std::string FormatEndEvent(const TRunReport& report) {
  return "{\"event\":\"end\",\"time\":\"" + Rfc3339(report.EndUnix) +
         "\",\"ended_by\":" + JsonQuoted(report.EndedBy) +
         ",\"exit_code\":" + Number(report.ExitCode) + ",\"errors\":" + ErrorTotalsJson(report) +
         "}\n";
}
