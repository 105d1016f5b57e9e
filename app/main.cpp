// Dravenkel's entry point: the application object, the one window, the event loop; or, with
// --no-window, the same checks without a window (app/Unattended.h).
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Unattended.h"
#include "app/Unit1.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

int main(int argc, char** argv) {
  using namespace vcl;
  const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.Action) {
    case TCommandLine::Help:
      std::fputs(UsageText().c_str(), stdout);
      return ExitClean;
    case TCommandLine::Version:
      std::fputs(VersionText().c_str(), stdout);
      return ExitClean;
    case TCommandLine::UsageError:
      std::fprintf(stderr, "Dravenkel: %s\n%s", line.Error.c_str(), UsageText().c_str());
      return ExitUsage;
    case TCommandLine::NoWindow:
      return RunWithoutWindow(line);
    case TCommandLine::Window:
      break;
  }
  try {
    Application->Initialize();
    Application->SetTitle("Dravenkel");
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& E) {
    Application->ShowException(E);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  return 0;
}
