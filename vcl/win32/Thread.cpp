// TThread on Windows threads: CreateThread suspended, ResumeThread to run Execute, the
// thread's HANDLE as its Handle (what SetThreadPriority and SetThreadAffinityMask take).
// The thread starts with the floating-point settings Windows gives new threads (53-bit x87
// precision); the check workers load their own control word.
#include <string>

#include "vcl/Classes.h"
#include "vcl/Faults.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"
#include "vcl/win32/FaultGuard.h"
#include "vcl/win32/Win32.h"

namespace vcl {

struct TThread::Start {
  static DWORD WINAPI Routine(LPVOID self) {
    TThread::Run(self);
    return 0;
  }
};

TThread::TThread(bool CreateSuspended, bool containFaults) : ContainFaults(containFaults) {
  if (!CreateSuspended)
    throw Exception("Thread creation error: threads are created suspended and started by Resume");
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, &Start::Routine, this, CREATE_SUSPENDED, &id);
  if (!h) throw Exception("Thread creation error: " + std::to_string(GetLastError()));
  m_thread = std::uintptr_t(h);
  m_handle = THandle(h);
  m_published = true;
  outside().ThreadCalled(TThreadCall::Create, m_handle, 0);
}

TThread::~TThread() {
  Terminate();
  HANDLE h = reinterpret_cast<HANDLE>(m_thread);
  if (GetThreadId(h) != GetCurrentThreadId()) WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
}

void TThread::Release() {
  std::lock_guard<std::mutex> hold(m_gate);
  if (m_released) return;
  m_released = true;
  ResumeThread(reinterpret_cast<HANDLE>(m_thread));
}

void TThread::WaitAtGate() {}  // the thread was created suspended: Release resumed it

void* TThread::Run(void* self) {
  auto* t = static_cast<TThread*>(self);
  t->RunExecute();
  t->m_ended.store(true, std::memory_order_release);
  return nullptr;
}

void TThread::RunContained(TThread* t) {
  InstallFaultHandlers();
  win32::FaultGuard guard;
  // __builtin_setjmp keeps every register the function needs in its frame, so after the jump
  // they are read back from memory, not from registers a fault may have struck.
  if (__builtin_setjmp(guard.resume) == 0) {
    // Everything below this function's stack pointer is Execute's, free again after a fault.
#if defined(_WIN64)
    asm volatile("mov %%rsp, %0" : "=r"(guard.stack));
#else
    asm volatile("mov %%esp, %0" : "=r"(guard.stack));
#endif
    win32::SetCurrentGuard(&guard);
    t->EnterAndExecute();
    // Back through the guard also after a return: a fault that struck a register the callers
    // keep across the call must not strike on the way out, after every check has passed.
    win32::ResumeAtGuard();
  }
  win32::SetCurrentGuard(nullptr);
  if (guard.faulted) t->Faulted();
}

}  // namespace vcl
