#pragma once
// Where a thread that contains its hardware faults resumes after one: the vectored exception
// handler (Faults.cpp) points the faulting thread at ResumeAtGuard, which jumps back to the
// point TThread::RunContained set (Thread.cpp).
#include <cstdint>

namespace vcl::win32 {

struct FaultGuard {
  void* resume[5];                // __builtin_setjmp's buffer
  std::uintptr_t stack = 0;       // the stack pointer where Execute was called
  volatile bool faulted = false;  // why the jump came: a fault, or Execute's return
};

// The calling thread's guard (null: none); its guard from now on.
FaultGuard* CurrentGuard();
void SetCurrentGuard(FaultGuard* guard);

// Jumps to the calling thread's guard (never returns).
[[noreturn]] void ResumeAtGuard();

}  // namespace vcl::win32
