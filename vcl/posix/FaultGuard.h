#pragma once
// Where a thread that contains its hardware faults resumes after one: the fault handler
// (Faults.cpp) jumps back to the point TThread::RunContained set (Thread.cpp).
#include <csetjmp>

namespace vcl::posix {

struct FaultGuard {
  sigjmp_buf resume;  // set with the signal mask, which the jump restores
};

// The calling thread's guard while it runs contained code, else null. Read by the handler:
// a plain thread-local pointer of the program itself, reached without a call.
extern thread_local FaultGuard* currentGuard;

// What sigsetjmp returns at the guard: set, Execute returned, a fault struck.
enum : int { kGuardSet = 0, kGuardReturned = 1, kGuardFaulted = 2 };

// An alternate signal stack for the calling thread while the object lives (the handler must
// run when the fault left the thread's own stack pointer unusable).
class AlternateStack {
 public:
  AlternateStack();
  ~AlternateStack();
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;

 private:
  char* m_memory;
  bool m_installed = false;
};

}  // namespace vcl::posix
