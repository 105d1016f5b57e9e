#pragma once
// The system calls the check engine and Overheat mode make, under their usual names.
// [X] GetSystemInfo (processors the process may run on, at most MaxSystemProcessors)
// [X] SetThreadAffinityMask, SetThreadAffinityIndex (processor k = k-th one allowed)
// [X] SystemProcessorNumber, OnlineProcessorCount (the system's own numbers, for reports)
// [X] SetThreadPriority, GetThreadPriority, SetPriorityClass, GetCurrentProcess
// Results follow the usual convention (non-zero on success); callers may ignore them, and
// a failed call changes nothing. The thread calls are told to the seam (Outside::ThreadCalled)
// first.
#include <cstdint>

#include "vcl/Classes.h"

namespace vcl {

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = THandle;
using DWORD_PTR = std::uintptr_t;

// GetSystemInfo never reports more processors than this.
constexpr DWORD MaxSystemProcessors = 128;

struct SYSTEM_INFO {
  DWORD dwNumberOfProcessors = 0;
};

// dwNumberOfProcessors: the processors this process may run on (outside().ProcessorCount()),
// at least 1 and at most MaxSystemProcessors. User-interface thread.
void GetSystemInfo(SYSTEM_INFO* info);

// Thread priority levels, relative to the process's priority class.
enum : int {
  THREAD_PRIORITY_LOWEST = -2,
  THREAD_PRIORITY_BELOW_NORMAL = -1,
  THREAD_PRIORITY_NORMAL = 0,
  THREAD_PRIORITY_ABOVE_NORMAL = 1,
  THREAD_PRIORITY_HIGHEST = 2,
};
// GetThreadPriority's answer for a handle that is not a live thread.
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Process priority classes.
enum : DWORD {
  NORMAL_PRIORITY_CLASS = 0x20,
  HIGH_PRIORITY_CLASS = 0x80,
};

// A handle that stands for the calling process.
HANDLE GetCurrentProcess();

// Sets the level of a live TThread (by its Handle). On Linux every thread has its own nice
// value: the process class's (NORMAL 0, HIGH -10; until the first SetPriorityClass, the
// nice the process was started with) plus the level's offset (-2 per level: BELOW_NORMAL
// +2, HIGHEST -4). Fails, changing nothing, for an unknown handle or level, or when the
// system refuses the new value (raising a priority needs privilege). Any thread.
BOOL SetThreadPriority(HANDLE thread, int level);
// The level last set successfully (THREAD_PRIORITY_NORMAL for a new thread), or
// THREAD_PRIORITY_ERROR_RETURN for a handle that is not a live TThread. Any thread.
int GetThreadPriority(HANDLE thread);
// Sets the class of the current process and gives every thread of the process the nice
// value class + its level (threads that are not TThreads count as NORMAL). Fails,
// changing nothing, for another process, an unknown class, or when the system refuses
// the new value for the process's main thread. User-interface thread.
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);

// Pins a live TThread to the processors whose bits are set: bit k stands for the k-th
// processor this process may run on (in the system's numbering order), so bit 0 is the
// first allowed processor even when it is not processor 0. Bits past the last allowed
// processor are ignored. Returns the thread's previous mask in the same terms (all bits
// when it was pinned only to processors beyond the mask's width), or 0 on failure, which
// changes nothing: unknown handle, or no allowed processor selected. Any thread.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
// Pins a live TThread to the k-th processor this process may run on, for any k (a mask
// has 32 or 64 bits; larger machines are pinned by index). Non-zero on success; fails,
// changing nothing, when there is no k-th processor. Any thread.
BOOL SetThreadAffinityIndex(HANDLE thread, unsigned k);

// The system's own number of the k-th processor this process may run on (the one that
// SetThreadAffinityIndex(k) and mask bit k name; as `taskset` and /proc/cpuinfo number them
// on Linux), or -1 when there is no k-th processor. Any thread.
int SystemProcessorNumber(unsigned k);
// The processors the system has online, whether or not this process may run on them (at
// least 1). Any thread.
DWORD OnlineProcessorCount();

}  // namespace vcl
