// The event log: one time-stamped line per call in Dravenkel.log beside the executable, or in
// the user's state folder where the executable's folder cannot be written.
#include "app/EventLog.h"

#include <cstdio>
#include <set>

#include "app/LogLine.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// Says on standard error that a log cannot be written, once for each log: a log that cannot
// be written stays so for a while, and standard error is where a user who runs the program
// from a terminal, or the session's journal, sees it. User-interface thread only.
void LogLost(const std::string& path, const std::string& reason) {
  static std::set<std::string> said;
  if (!said.insert(path).second) return;
  std::fprintf(stderr, "Dravenkel: cannot write the log %s: %s\n", path.c_str(), reason.c_str());
  std::fflush(stderr);
}

// Beside the executable where that folder can be written (a build tree, a portable copy);
// else, as for a program installed in a system folder, $XDG_STATE_HOME/dravenkel/, made
// when missing. Where the platform has no state folder, the executable's folder stays.
std::string LogDirectory() {
  const std::string exeDir = ExtractFilePath(outside().ExeName());
  if (DirectoryWritable(exeDir)) return exeDir;
  const std::string state = outside().StateHome();
  if (state.empty()) return exeDir;
  const std::string dir = state + "/dravenkel/";
  ForceDirectories(dir);
  return dir;
}

}  // namespace

void WriteLog(std::string message) {
  const std::string path = LogDirectory() + "Dravenkel.log";
  int file = FileOpen(path, fmOpenWrite | fmShareExclusive);
  // Create the log only when there is none: a log that exists but cannot be opened now
  // (held by another program, read-only) loses this line, never its content.
  if (file < 0) {
    const int openError = GetLastOSError();
    file = FileCreateNew(path);
    if (file < 0) {
      const int createError = GetLastOSError();
      return LogLost(path, SysErrorMessage(FileExists(path) ? openError : createError));
    }
  }
  const std::int64_t start = FileSeek(file, 0, fsFromEnd);
  const std::string line = FormatLogLine(message, DateTimeToStr(outside().Now()));
  const int written = start < 0 ? -1 : FileWrite(file, line.data(), int(line.size()));
  if (written != int(line.size())) {
    const std::string why = SysErrorMessage(GetLastOSError());
    // A line is whole or not at all: what part of it reached the file is cut off again, so
    // the next line starts on a line of its own. The lines before it are never touched.
    if (written > 0 && !FileTruncate(file, start))
      LogLost(path, why + "; a cut-off line may remain at its end");
    else
      LogLost(path, why);
  }
  FileClose(file);
}
