// Dravenkel's entry point: the application object, the one window, the event loop; or, with
// --no-window, the same checks without a window (app/Unattended.h). Built a second time with
// DRAVENKEL_HEADLESS as the headless program (dravenkel-cli), which never opens a window and
// links no desktop library.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Unattended.h"
#ifndef DRAVENKEL_HEADLESS
#include "app/Unit1.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#endif

int main(int argc, char** argv) {
#ifdef DRAVENKEL_HEADLESS
  constexpr TProgram program = TProgram::Headless;
#else
  constexpr TProgram program = TProgram::Desktop;
#endif
  const TCommandLine line =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), program);
  switch (line.Action) {
    case TCommandLine::Help:
      std::fputs(UsageText(program).c_str(), stdout);
      return ExitClean;
    case TCommandLine::Version:
      std::fputs(VersionText().c_str(), stdout);
      return ExitClean;
    case TCommandLine::UsageError:
      std::fprintf(stderr, "Dravenkel: %s\n%s", line.Error.c_str(), UsageText(program).c_str());
      return ExitUsage;
    case TCommandLine::NoWindow:
      return RunWithoutWindow(line);
    case TCommandLine::Window:
      break;
  }
#ifndef DRAVENKEL_HEADLESS
  using namespace vcl;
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
#endif
  return 0;
}
