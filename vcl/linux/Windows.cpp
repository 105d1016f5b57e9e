// The system calls of vcl/Windows.h on Linux: processor count from the seam, affinity with
// sched_setaffinity, priorities as per-thread nice values (setpriority on a thread id; a
// raise the kernel refuses for want of privilege is asked of the seam's priority service,
// RealtimeKit on the desktop).
#include "vcl/Windows.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vcl/Outside.h"
#include "vcl/linux/ThreadTable.h"

namespace vcl {
namespace {

constexpr HANDLE CurrentProcessHandle = HANDLE(-1);

// The processors the process may run on, in the system's order, as the main thread had
// them when first asked (the main thread is never pinned).
const std::vector<int>& AllowedProcessors() {
  static const std::vector<int> allowed = [] {
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) == 0)
      for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
  }();
  return allowed;
}

// Pins a listed thread to `cpus`; the table lock must be held.
bool Pin(pid_t tid, const std::vector<int>& cpus) {
  if (cpus.empty()) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  return sched_setaffinity(tid, sizeof set, &set) == 0;
}

DWORD_PTR MaskOf(pid_t tid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(tid, sizeof set, &set) != 0) return 0;
  const auto& allowed = AllowedProcessors();
  DWORD_PTR mask = 0;
  for (size_t k = 0; k < allowed.size() && k < sizeof(DWORD_PTR) * 8; ++k)
    if (CPU_ISSET(allowed[k], &set)) mask |= DWORD_PTR(1) << k;
  return mask;
}

bool LevelKnown(int level) {
  return level >= THREAD_PRIORITY_LOWEST && level <= THREAD_PRIORITY_HIGHEST;
}
int NiceOf(int classNice, int level) {
  return std::clamp(classNice - 2 * level, -20, 19);
}

// Says once per process, on standard error, that a raise was refused everywhere: the button
// shows the mode on, so the user learns that the priorities did not follow.
void ReportRefusedRaise() {
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return;
  std::fprintf(stderr,
               "%s: the system refused a higher priority (no privilege) and no priority "
               "service (RealtimeKit) granted it; the checks keep their priority.\n",
               program_invocation_short_name);
}

bool Renice(pid_t tid, int nice) {
  if (setpriority(PRIO_PROCESS, id_t(tid), nice) == 0) return true;
  if (errno != EACCES && errno != EPERM) return false;
  if (outside().RaiseThreadPriority(long(tid), nice)) return true;
  ReportRefusedRaise();
  return false;
}

std::vector<pid_t> ProcessThreads() {
  std::vector<pid_t> tids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') tids.push_back(pid_t(std::atol(e->d_name)));
    closedir(dir);
  }
  return tids;
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  unsigned n = outside().ProcessorCount();
  info->dwNumberOfProcessors = std::clamp<DWORD>(DWORD(n), 1, MaxSystemProcessors);
}

HANDLE GetCurrentProcess() {
  return CurrentProcessHandle;
}

BOOL SetThreadPriority(HANDLE thread, int level) {
  outside().ThreadCalled(TThreadCall::SetPriority, thread, level);
  if (!LevelKnown(level)) return 0;
  auto& table = threads::Threads();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.levels.find(pid_t(thread));
  if (it == table.levels.end() || !Renice(it->first, NiceOf(table.classNice, level))) return 0;
  it->second = level;
  return 1;
}

int GetThreadPriority(HANDLE thread) {
  auto& table = threads::Threads();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.levels.find(pid_t(thread));
  return it == table.levels.end() ? THREAD_PRIORITY_ERROR_RETURN : it->second;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  if (process != CurrentProcessHandle) return 0;
  int classNice;
  switch (priorityClass) {
    case NORMAL_PRIORITY_CLASS:
      classNice = 0;
      break;
    case HIGH_PRIORITY_CLASS:
      classNice = -10;
      break;
    default:
      return 0;
  }
  auto& table = threads::Threads();
  std::lock_guard<std::mutex> hold(table.lock);
  // The main thread decides: a refused class leaves every thread as it was.
  if (!Renice(getpid(), classNice)) return 0;
  table.classNice = classNice;
  for (pid_t tid : ProcessThreads()) {
    if (tid == getpid()) continue;
    auto it = table.levels.find(tid);
    int level = it == table.levels.end() ? THREAD_PRIORITY_NORMAL : it->second;
    Renice(tid, NiceOf(classNice, level));
  }
  return 1;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  outside().ThreadCalled(TThreadCall::SetAffinityMask, thread, std::int64_t(mask));
  const auto& allowed = AllowedProcessors();
  std::vector<int> cpus;
  for (size_t k = 0; k < allowed.size() && k < sizeof mask * 8; ++k)
    if (mask & (DWORD_PTR(1) << k)) cpus.push_back(allowed[k]);
  auto& table = threads::Threads();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.levels.find(pid_t(thread));
  if (it == table.levels.end()) return 0;
  DWORD_PTR previous = MaskOf(it->first);
  if (!Pin(it->first, cpus)) return 0;
  // Windows answers 0 only on failure; a previous pinning outside the mask's width is
  // reported as "all processors the mask can name".
  return previous ? previous : ~DWORD_PTR(0);
}

BOOL SetThreadAffinityIndex(HANDLE thread, unsigned k) {
  outside().ThreadCalled(TThreadCall::SetAffinityIndex, thread, k);
  const auto& allowed = AllowedProcessors();
  if (k >= allowed.size()) return 0;
  auto& table = threads::Threads();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.levels.find(pid_t(thread));
  return it != table.levels.end() && Pin(it->first, {allowed[k]});
}

int SystemProcessorNumber(unsigned k) {
  const auto& allowed = AllowedProcessors();
  return k < allowed.size() ? allowed[k] : -1;
}

DWORD OnlineProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? DWORD(n) : 1;
}

}  // namespace vcl
