// Non-graphical Outside on Linux: the system's clock, processors and paths.
// [X] Now (gettimeofday, local time), ProcessorCount (the process's affinity mask), ExeName
//     (/proc/self/exe), ConfigHome ($XDG_CONFIG_HOME), StateHome ($XDG_STATE_HOME)
// [ ] dialogs, sound, shutdown, URL, screen, notification area: written to stderr or
//     refused, as on every platform (vcl/common/SystemOutsideNoDesktop.cpp)
#include "vcl/common/SystemOutside.h"

#include <sched.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace vcl {

TLocalTime SystemOutside::Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  localtime_r(&tv.tv_sec, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1,         tm.tm_mday, tm.tm_hour, tm.tm_min,
          tm.tm_sec,         int(tv.tv_usec / 1000)};
}

unsigned SystemOutside::ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return unsigned(n);
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? unsigned(n) : 1u;
}

namespace {

std::string ReadExeLink() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, size_t(n));
}

// The executable's path as the program started, read before anyone could replace the file.
const std::string startExe = ReadExeLink();

}  // namespace

std::string SystemOutside::ExeName() {
  std::string now = ReadExeLink();
  // Once the running file was replaced (an upgrade), the kernel marks the link " (deleted)";
  // the path the program was started from names the new file, which is what starts next time.
  constexpr std::string_view kReplaced = " (deleted)";
  if (!now.ends_with(kReplaced)) return now;
  if (!startExe.empty()) return startExe;
  return now.substr(0, now.size() - kReplaced.size());
}

std::string SystemOutside::StateHome() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return home && home[0] == '/' ? std::string(home) + "/.local/state" : std::string();
}

std::string SystemOutside::ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

}  // namespace vcl
