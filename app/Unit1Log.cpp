// The event log: one time-stamped line per call in Dravenkel.log beside the executable, or in
// the user's state folder where the executable's folder cannot be written.
#include "app/LogLine.h"
#include "app/Unit1.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// Beside the executable where that folder can be written (a build tree, a portable copy);
// else, as for a program installed in a system folder, $XDG_STATE_HOME/dravenkel/, made
// when missing. Where the platform has no state folder, the executable's folder stays.
std::string LogDirectory() {
  const std::string exeDir = ExtractFilePath(Application->ExeName());
  if (DirectoryWritable(exeDir)) return exeDir;
  const std::string state = outside().StateHome();
  if (state.empty()) return exeDir;
  const std::string dir = state + "/dravenkel/";
  ForceDirectories(dir);
  return dir;
}

}  // namespace

void TForm1::WriteLog(std::string message) {
  const std::string path = LogDirectory() + "Dravenkel.log";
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
