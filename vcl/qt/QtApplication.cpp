// The desktop event loop on Qt 6: application object, fonts, locale, activation.
// [X] QApplication made on demand; only the main form's close ends the loop
// [X] a clear error instead of Qt's abort when no X display can be opened, also when it
//     goes away during start-up (QtDisplayLoss.cpp)
// [X] Wayland first where Qt would take it (WAYLAND_DISPLAY reachable, Qt's Wayland platform
//     installed): then an unreachable DISPLAY does not matter; a clear error where neither
//     display can be used
// [X] Debian's fonts-wine Tahoma (/usr/share/wine/fonts/tahoma*.ttf) registered when present
// [X] LC_TIME from the environment; LC_NUMERIC stays "C" for the program's number texts
// [X] application activation reported on every change
// [X] the desktop Outside (QtOutside) installed when no test double is
// [X] the session's end (signals, a lost display) ends the program in order (QtSessionEnd.cpp)
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vcl/Forms.h"
#include "vcl/gui/Native.h"
#include "vcl/qt/QtDisplayLoss.h"
#include "vcl/qt/QtOutside.h"
#include "vcl/qt/QtSessionEnd.h"
#include "vcl/qt/WaylandDisplay.h"
#include "vcl/qt/X11Display.h"

namespace vcl::native {
namespace {

int argCount = 1;
char programName[] = "dravenkel";
char* arguments[] = {programName, nullptr};
std::function<void(bool)> activation;

// Qt aborts the process when the platform it chose cannot reach its display; find out first.
// Without QT_QPA_PLATFORM, Qt takes Wayland where WAYLAND_DISPLAY is set and its Wayland
// platform connects, else X11. True when the X11 platform will be used (and the display was
// reached).
bool CheckDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool chosen = platform && *platform;
  if (chosen && std::strncmp(platform, "wayland", 7) == 0 && !CanReachWaylandDisplay())
    throw Exception("Cannot open the Wayland display \"" + WaylandDisplayName() + "\".");
  if (chosen && std::strncmp(platform, "xcb", 3) != 0) return false;
  const std::string wayland = chosen ? std::string() : WaylandDisplayName();
  const bool waylandRuns = !wayland.empty() && HasWaylandPlatform();
  if (waylandRuns && CanReachWaylandDisplay()) return false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (wayland.empty())
      throw Exception("No desktop display to show the window on (DISPLAY is not set).");
    if (!waylandRuns)
      throw Exception("Cannot show the window on the Wayland display \"" + wayland +
                      "\": Qt's Wayland platform (package qt6-wayland) is not installed, and "
                      "DISPLAY is not set.");
    throw Exception("Cannot open the Wayland display \"" + wayland + "\", and DISPLAY is not set.");
  }
  if (!CanOpenX11Display()) throw Exception(CannotOpenDisplayText());
  return true;
}

void RegisterFonts() {
  QDir dir("/usr/share/wine/fonts");
  for (const QString& file : dir.entryList({"tahoma*.ttf"}, QDir::Files))
    QFontDatabase::addApplicationFont(dir.filePath(file));
}

}  // namespace

void EnsureEventLoop() {
  if (QCoreApplication::instance()) return;
  const bool onX11 = CheckDisplay();
  auto* app = MakeApplication(argCount, arguments, onX11);  // lives as long as the process
  app->setQuitOnLastWindowClosed(false);
  // QApplication takes every category from the environment; keep number texts plain.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "");
  RegisterFonts();
  WatchSessionEnd();
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                   [active = false](Qt::ApplicationState state) mutable {
                     bool now = state == Qt::ApplicationActive;
                     if (now == active) return;
                     active = now;
                     if (!activation) return;
                     try {
                       activation(now);
                     } catch (...) {
                       Application->HandleException(nullptr);
                     }
                   });
}

void InstallDesktopOutside() {
  static QtOutside desktop;
  SetOutside(&desktop);
}

void SetApplicationActivation(std::function<void(bool)> changed) {
  activation = std::move(changed);
}

void RunEventLoop() {
  EnsureEventLoop();
  ApplicationLoopScope scope;
  QApplication::exec();
}

void QuitEventLoop() {
  if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void ProcessEvents(int milliseconds) {
  EnsureEventLoop();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace vcl::native
