// TThread on Windows threads: CreateThread suspended, ResumeThread to run Execute, the
// thread's HANDLE as its Handle (what SetThreadPriority and SetThreadAffinityMask take).
// The thread starts with the floating-point settings Windows gives new threads (53-bit x87
// precision); the check workers load their own control word.
#include <string>

#include "vcl/Classes.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"
#include "vcl/win32/Win32.h"

namespace vcl {

struct TThread::Start {
  static DWORD WINAPI Routine(LPVOID self) {
    TThread::Run(self);
    return 0;
  }
};

TThread::TThread(bool CreateSuspended) {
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

void* TThread::Run(void* self) {
  auto* t = static_cast<TThread*>(self);
  if (!t->Terminated()) {
    try {
      t->Execute();
    } catch (...) {
      // An exception cannot leave a thread; like a fault, it just ends Execute.
    }
  }
  t->m_ended.store(true, std::memory_order_release);
  return nullptr;
}

}  // namespace vcl
