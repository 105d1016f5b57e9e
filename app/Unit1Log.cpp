// The event log: one time-stamped line per call in Dravenkel.log beside the executable.
#include "app/LogLine.h"
#include "app/Unit1.h"
#include "vcl/SysUtils.h"

using namespace vcl;

void TForm1::WriteLog(std::string message) {
  const std::string path = ExtractFilePath(Application->ExeName()) + "Dravenkel.log";
  int file = FileOpen(path, fmOpenWrite | fmShareExclusive);
  // Create the log only when there is none: a log that exists but cannot be opened now
  // (held by another program, read-only) loses this line, never its content.
  if (file < 0) file = FileCreateNew(path);
  if (file < 0) return;
  FileSeek(file, 0, fsFromEnd);
  const std::string line = FormatLogLine(message, DateTimeToStr(outside().Now()));
  FileWrite(file, line.data(), int(line.size()));
  FileClose(file);
}
