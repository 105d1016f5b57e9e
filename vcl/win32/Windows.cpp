// The system calls of vcl/Windows.h on Windows: the real ones, with processor k meaning the
// k-th processor of the process's affinity mask, as on Linux.
#include "vcl/Windows.h"

#include <algorithm>
#include <vector>

#include "vcl/Outside.h"
#include "vcl/win32/Win32.h"

namespace vcl {
namespace {

// The processors the process may run on, as bit numbers of the system's mask.
std::vector<unsigned> AllowedProcessors() {
  ::DWORD_PTR process = 0, system = 0;
  std::vector<unsigned> bits;
  // If the query fails the list stays empty, so the affinity setters below return 0 and
  // SystemProcessorNumber returns -1.
  if (GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
    for (unsigned b = 0; b < sizeof process * 8; ++b)
      if (process & (DWORD_PTR(1) << b)) bits.push_back(b);
  return bits;
}

::HANDLE Native(vcl::HANDLE h) {
  return reinterpret_cast<::HANDLE>(h);
}

bool LevelKnown(int level) {
  return level >= -2 && level <= 2;  // THREAD_PRIORITY_LOWEST .. THREAD_PRIORITY_HIGHEST
}

}  // namespace

void GetSystemInfo(vcl::SYSTEM_INFO* info) {
  if (!info) return;
  unsigned n = outside().ProcessorCount();
  // At least 1 even if the count comes back as 0, so callers can divide by it or size arrays from
  // it.
  info->dwNumberOfProcessors = std::clamp<vcl::DWORD>(vcl::DWORD(n), 1, MaxSystemProcessors);
}

vcl::HANDLE GetCurrentProcess() {
  return vcl::HANDLE(::GetCurrentProcess());
}

vcl::BOOL SetThreadPriority(vcl::HANDLE thread, int level) {
  // Reported before the checks, so refused calls are seen too.
  outside().ThreadCalled(TThreadCall::SetPriority, thread, level);
  // Levels outside -2..2, such as time-critical (15) and idle (-15), are refused.
  if (!LevelKnown(level) || thread == 0) return 0;
  return ::SetThreadPriority(Native(thread), level) ? 1 : 0;
}

int GetThreadPriority(vcl::HANDLE thread) {
  if (thread == 0) return 0x7FFFFFFF;  // THREAD_PRIORITY_ERROR_RETURN
  return ::GetThreadPriority(Native(thread));
}

vcl::BOOL SetPriorityClass(vcl::HANDLE process, vcl::DWORD priorityClass) {
  // Compares with the pseudo-handle, so even a real handle to this same process is refused.
  if (process != GetCurrentProcess()) return 0;
  if (priorityClass != NORMAL_PRIORITY_CLASS && priorityClass != HIGH_PRIORITY_CLASS) return 0;
  return ::SetPriorityClass(::GetCurrentProcess(), priorityClass) ? 1 : 0;
}

vcl::DWORD_PTR SetThreadAffinityMask(vcl::HANDLE thread, vcl::DWORD_PTR mask) {
  outside().ThreadCalled(TThreadCall::SetAffinityMask, thread, std::int64_t(mask));
  const std::vector<unsigned> allowed = AllowedProcessors();
  ::DWORD_PTR system = 0;
  // With a process mask of 1100 (binary), allowed is {2, 3}: mask 01 becomes 0100. Bits past the
  // end of allowed are dropped, and the call fails only if none remain.
  for (std::size_t k = 0; k < allowed.size() && k < sizeof mask * 8; ++k)
    if (mask & (vcl::DWORD_PTR(1) << k)) system |= ::DWORD_PTR(1) << allowed[k];
  if (system == 0 || thread == 0) return 0;
  ::DWORD_PTR previous = ::SetThreadAffinityMask(Native(thread), system);
  if (previous == 0) return 0;
  vcl::DWORD_PTR result = 0;  // back in the process's terms
  for (std::size_t k = 0; k < allowed.size() && k < sizeof mask * 8; ++k)
    if (previous & (::DWORD_PTR(1) << allowed[k])) result |= vcl::DWORD_PTR(1) << k;
  // Zero means failure to the caller, so when the previous mask shares no processor with the list,
  // all ones is returned instead.
  return result ? result : ~vcl::DWORD_PTR(0);
}

vcl::BOOL SetThreadAffinityIndex(vcl::HANDLE thread, unsigned k) {
  outside().ThreadCalled(TThreadCall::SetAffinityIndex, thread, k);
  const std::vector<unsigned> allowed = AllowedProcessors();
  // Unlike the mask version, an index past the list fails outright.
  if (k >= allowed.size() || thread == 0) return 0;
  return ::SetThreadAffinityMask(Native(thread), ::DWORD_PTR(1) << allowed[k]) != 0 ? 1 : 0;
}

int SystemProcessorNumber(unsigned k) {
  const std::vector<unsigned> allowed = AllowedProcessors();
  // With allowed {2, 3}, k = 1 gives 3 and k = 2 gives -1.
  return k < allowed.size() ? int(allowed[k]) : -1;
}

vcl::DWORD OnlineProcessorCount() {
  // Counts the active processors of the whole system, whatever the process's affinity mask; 0 is
  // the call's failure value.
  const ::DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return n > 0 ? vcl::DWORD(n) : 1;
}

}  // namespace vcl
