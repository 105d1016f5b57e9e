// Overheat's priority changes through the desktop seam (QtOutside), as an ordinary user:
// two check-like threads below normal, then the process class HIGH and the threads HIGHEST,
// then back to the normal settings. Prints the nice values the kernel shows after each step:
//   on: main N workers A B
//   off: main N workers A B
// For tests/services/realtimekit_test.sh, under tests/support/mock-rtkit or with a system bus
// address that leads nowhere. Exit status 2: refused to run (the machine's own system bus
// could be reached).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "vcl/Classes.h"
#include "vcl/Windows.h"
#include "vcl/qt/QtOutside.h"

namespace {

class Spinner : public vcl::TThread {
 public:
  Spinner() : TThread(true) {}

 protected:
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

int Nice(long tid) {
  return getpriority(PRIO_PROCESS, id_t(tid));
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bus = Env("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string prefix = "unix:path=";
  struct stat st {};
  const bool mock = !bus.empty() && bus == Env("MOCK_RTKIT_BUS");
  const bool nowhere = bus.compare(0, prefix.size(), prefix) == 0 &&
                       stat(bus.substr(prefix.size()).c_str(), &st) != 0;
  if (!mock && !nowhere) {
    std::fprintf(stderr, "priority_probe: refused: not the mock RealtimeKit's private bus\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  vcl::QtOutside desktop;
  vcl::SetOutside(&desktop);

  Spinner a, b;
  a.Resume();
  b.Resume();
  auto show = [&](const char* step) {
    std::printf("%s: main %d workers %d %d\n", step, Nice(getpid()), Nice(long(a.Handle)),
                Nice(long(b.Handle)));
  };
  for (Spinner* t : {&a, &b}) vcl::SetThreadPriority(t->Handle, vcl::THREAD_PRIORITY_BELOW_NORMAL);
  vcl::SetPriorityClass(vcl::GetCurrentProcess(), vcl::HIGH_PRIORITY_CLASS);
  for (Spinner* t : {&a, &b}) vcl::SetThreadPriority(t->Handle, vcl::THREAD_PRIORITY_HIGHEST);
  show("on");
  vcl::SetPriorityClass(vcl::GetCurrentProcess(), vcl::NORMAL_PRIORITY_CLASS);
  for (Spinner* t : {&a, &b}) vcl::SetThreadPriority(t->Handle, vcl::THREAD_PRIORITY_BELOW_NORMAL);
  show("off");
  std::fflush(stdout);
  vcl::SetOutside(nullptr);
  return 0;
}
