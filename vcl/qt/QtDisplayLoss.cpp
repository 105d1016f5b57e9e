// The X display lost during start-up, after the application's own check reached it.
// [X] Qt cannot connect any more (its X11 platform says so with a fatal message, which
//     aborts): the start-up ends as for an unreachable display, and the messages Qt held
//     meanwhile are dropped; without a display loss they are said as usual
// [X] the connection breaks later in the start-up (Qt, or Xlib's I/O error handler, calls
//     exit): the same end
// [ ] the forms' OnDestroy does not run then (the start-up may be half-way through them)
// Once the application's loop runs, a lost display ends the program in order
// (QtSessionEnd.cpp).
#include "vcl/qt/QtDisplayLoss.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/qt/X11Display.h"

namespace vcl::native {
namespace {

std::vector<std::string> heldMessages;  // Qt's messages while the QApplication is made
std::atomic<bool> watching{false};
std::thread::id startUpThread;
// Qt's connection, kept once the QApplication exists: at exit Qt's own statics (its logging
// rules among them) may already be gone, so it is not asked then.
xcb_connection_t* x11Connection = nullptr;

void HoldWhileMaking(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // A fatal message aborts the process when this returns. While the QApplication is made,
  // the one that comes with the X11 platform failing to connect means the display is gone.
  if (type == QtFatalMsg && !CanOpenX11Display()) EndAsUnreachableDisplay();
  heldMessages.push_back(qFormatLogMessage(type, context, text).toStdString());
  if (type == QtFatalMsg)
    for (const std::string& line : heldMessages) std::fprintf(stderr, "%s\n", line.c_str());
}

// Qt's connection to the X display, once its X11 platform has made one; else null.
xcb_connection_t* QtConnection() {
  auto* app = qGuiApp;
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Registered with atexit before the QApplication is made. Nothing of ours calls exit: before
// the application's loop runs, an exit on the user-interface thread while the connection is
// broken is Qt (or Xlib) giving up on the display.
void ExitDuringStartUp() {
  if (!watching || std::this_thread::get_id() != startUpThread) return;
  // While Qt is still connecting there is no connection to ask: the display is gone when it
  // cannot be reached any more.
  const bool gone =
      x11Connection ? xcb_connection_has_error(x11Connection) != 0 : !CanOpenX11Display();
  if (gone) EndAsUnreachableDisplay();
}

// From now until the application's loop first runs, an exit is looked at (above).
void WatchDisplayDuringStartUp() {
  static const bool registered = std::atexit(ExitDuringStartUp) == 0;
  (void)registered;
  startUpThread = std::this_thread::get_id();
  watching = true;
}

}  // namespace

std::string CannotOpenDisplayText() {
  const char* display = std::getenv("DISPLAY");
  return std::string("Cannot open the display \"") + (display ? display : "") + "\".";
}

QApplication* MakeApplication(int& argc, char** argv, bool onX11) {
  if (!onX11) return new QApplication(argc, argv);
  WatchDisplayDuringStartUp();
  const QtMessageHandler previous = qInstallMessageHandler(HoldWhileMaking);
  auto* app = new QApplication(argc, argv);
  qInstallMessageHandler(previous);
  x11Connection = QtConnection();
  // Said as the handler that was in place would have said them.
  for (const std::string& line : heldMessages) std::fprintf(stderr, "%s\n", line.c_str());
  heldMessages.clear();
  return app;
}

void StartUpOver() {
  watching = false;
}

void EndAsUnreachableDisplay() {
  std::fprintf(stderr, "%s: %s\n", Application->Title().c_str(), CannotOpenDisplayText().c_str());
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace vcl::native
