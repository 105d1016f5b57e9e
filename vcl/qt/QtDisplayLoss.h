#pragma once
// The X display lost during start-up: see QtDisplayLoss.cpp. Backend use only.
#include <QApplication>
#include <string>

namespace vcl::native {

// What the application reports when the display DISPLAY names cannot be opened.
std::string CannotOpenDisplayText();

// Makes the QApplication. Should the display that was reached a moment ago be gone by the
// time Qt connects to it, the process ends as an unreachable display ends it (the text above
// on standard error after the application's title, status 0) instead of Qt's abort. From
// then until the application's loop first runs (ApplicationLoopScope), a process exit that
// comes from a lost display ends the same way. All this only `onX11` (Qt's X11 platform, on a
// display that was reached); else it is a plain QApplication. Call on the user-interface
// thread.
QApplication* MakeApplication(int& argc, char** argv, bool onX11);
// The application's loop runs: the start-up is over.
void StartUpOver();

// Ends the process as an unreachable display ends it.
[[noreturn]] void EndAsUnreachableDisplay();

}  // namespace vcl::native
