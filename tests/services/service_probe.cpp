// Drives the desktop seam's services (QtOutside installed as the seam, offscreen) the way the
// window does, for the scripts beside it:
//   service_probe request N      under tests/support/mock-logind: N power-off requests, then
//                                waits until the mock has seen N PowerOff calls
//   service_probe unreachable N  DBUS_SYSTEM_BUS_ADDRESS names a socket that does not exist
//   service_probe stalled N      DBUS_SYSTEM_BUS_ADDRESS names a socket that never answers
//   service_probe beep           every MessageBeep type, with CANBERRA_DRIVER=none
// Every call must return at once (the user-interface thread never waits for the bus or the
// sound system). Exit status 0 when all went as expected; 2 for a refusal to run (the
// machine's own system bus or sound could be reached), 3 for a call that blocked, 4 for
// requests that never arrived.
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vcl/Outside.h"
#include "vcl/qt/QtOutside.h"

namespace {

const char* const kMessage = "Dravenkel found error in CPU/FPU! System will be shutdown.";
constexpr qint64 kPromptMs = 1000;  // far below any bus or sound timeout

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int Refuse(const char* why) {
  std::fprintf(stderr, "service_probe: refused: %s\n", why);
  return 2;
}

// Runs `call` and reports whether it came back promptly.
template <typename F>
bool Prompt(F call) {
  QElapsedTimer t;
  t.start();
  call();
  qint64 ms = t.elapsed();
  if (ms > kPromptMs) std::fprintf(stderr, "service_probe: a call took %lld ms\n", ms);
  return ms <= kPromptMs;
}

// Lets queued work run for `ms` on this thread.
void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

int PowerOffCallsLogged() {
  QFile log(QString::fromStdString(Env("MOCK_LOGIND_LOG")));
  if (!log.open(QIODevice::ReadOnly)) return 0;
  return int(log.readAll().count(" PowerOff "));
}

// The path of a unix:path= address, or empty.
std::string SocketPath(const std::string& address) {
  const std::string prefix = "unix:path=";
  if (address.compare(0, prefix.size(), prefix) != 0) return {};
  std::string path = address.substr(prefix.size());
  return path.substr(0, path.find(','));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Refuse("no mode given");
  const std::string mode = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 2;
  const std::string bus = Env("DBUS_SYSTEM_BUS_ADDRESS");

  // The machine's own system bus must be out of reach whatever the mode.
  if (bus.empty()) return Refuse("DBUS_SYSTEM_BUS_ADDRESS is not set");
  if (mode == "request" && bus != Env("MOCK_LOGIND_BUS"))
    return Refuse("not on the mock-logind private bus");
  if (mode == "unreachable") {
    struct stat st {};
    std::string path = SocketPath(bus);
    if (path.empty() || stat(path.c_str(), &st) == 0) return Refuse("that socket exists");
  }
  if (mode == "stalled" && Env("SERVICE_PROBE_STALLED_BUS") != bus)
    return Refuse("not the stalled test socket");
  if (mode == "beep" && Env("CANBERRA_DRIVER") != "none")
    return Refuse("CANBERRA_DRIVER=none is needed to keep the sound silent");

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vcl::QtOutside desktop;
  vcl::SetOutside(&desktop);
  bool prompt = true;

  if (mode == "beep") {
    for (unsigned type : std::initializer_list<unsigned>{vcl::MB_ICONWARNING, vcl::MB_ICONHAND,
                                                         vcl::MB_ICONASTERISK, vcl::MB_ICONQUESTION,
                                                         vcl::MB_OK, 0xFFFFFFFFu})
      for (int i = 0; i < 3; ++i)
        prompt = Prompt([&] { vcl::outside().MessageBeep(type); }) && prompt;
    Spin(300);
    return prompt ? 0 : 3;
  }

  for (int i = 0; i < count; ++i)
    prompt = Prompt([] { vcl::outside().RequestShutdown(kMessage); }) && prompt;
  if (!prompt) return 3;

  if (mode == "request") {
    QElapsedTimer waited;
    waited.start();
    while (PowerOffCallsLogged() < count && waited.elapsed() < 15000) Spin(50);
    return PowerOffCallsLogged() >= count ? 0 : 4;
  }
  Spin(500);
  if (mode == "stalled") {
    // The request is still stuck on the silent bus; the exit would wait for it.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
