// TThread on Linux: POSIX threads plus the kernel thread id. The thread publishes its kernel
// id (the Handle), lists itself in the thread table and waits at a start gate until Resume (or
// Terminate) opens it.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vcl/Classes.h"
#include "vcl/Faults.h"
#include "vcl/Outside.h"
#include "vcl/SysUtils.h"
#include "vcl/linux/ThreadTable.h"
#include "vcl/posix/FaultGuard.h"

namespace vcl {

namespace threads {
ThreadTable& Threads() {
  static ThreadTable* table = [] {
    auto* t = new ThreadTable;  // never destroyed: threads may outlive static destruction
    // The class starts as the process was started (a user's `nice` is kept).
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, id_t(getpid()));
    t->classNice = errno == 0 ? nice : 0;
    return t;
  }();
  return *table;
}
}  // namespace threads

TThread::TThread(bool CreateSuspended, bool containFaults) : ContainFaults(containFaults) {
  if (!CreateSuspended)
    throw Exception("Thread creation error: threads are created suspended and started by Resume");
  pthread_t id;
  int rc = pthread_create(&id, nullptr, &TThread::Run, this);
  if (rc != 0) throw Exception(std::string("Thread creation error: ") + std::strerror(rc));
  m_thread = std::uintptr_t(id);
  {
    std::unique_lock<std::mutex> hold(m_gate);
    m_gateChanged.wait(hold, [this] { return m_published; });
  }
  outside().ThreadCalled(TThreadCall::Create, m_handle, 0);
}

TThread::~TThread() {
  Terminate();
  pthread_t id = pthread_t(m_thread);
  if (!pthread_equal(id, pthread_self())) pthread_join(id, nullptr);
}

void TThread::Release() {
  m_released.store(true, std::memory_order_release);
  m_released.notify_all();
}

void TThread::WaitAtGate() {
  // A futex wait on the flag itself: nothing is locked when the thread wakes, so a fault on
  // its way out of the wait can be contained like one in Execute.
  while (!m_released.load(std::memory_order_acquire)) m_released.wait(false);
}

void* TThread::Run(void* self) {
  auto* t = static_cast<TThread*>(self);
  const pid_t tid = gettid();
  auto& table = threads::Threads();
  {
    std::lock_guard<std::mutex> hold(table.lock);
    table.levels[tid] = 0;
    // Start at the process's class with a normal level, whatever the creator's nice was.
    setpriority(PRIO_PROCESS, id_t(tid), table.classNice);
  }
  {
    std::unique_lock<std::mutex> hold(t->m_gate);
    t->m_handle = THandle(tid);
    t->m_published = true;
    t->m_gateChanged.notify_all();
  }
  t->RunExecute();
  {
    std::lock_guard<std::mutex> hold(table.lock);
    table.levels.erase(tid);
  }
  t->m_ended.store(true, std::memory_order_release);
  return nullptr;
}

void TThread::RunContained(TThread* t) {
  posix::AlternateStack stack;
  InstallFaultHandlers();
  posix::FaultGuard guard;
  const int how = sigsetjmp(guard.resume, 1);
  if (how == posix::kGuardSet) {
    posix::currentGuard = &guard;
    t->EnterAndExecute();
    // Back to the registers as they were before Execute, guarded still: a fault that struck a
    // register the callers keep across the call (a pointer to this object, say) must not
    // strike on the way out, after every check has passed.
    siglongjmp(posix::currentGuard->resume, posix::kGuardReturned);
  }
  posix::currentGuard = nullptr;
  if (how == posix::kGuardFaulted) t->Faulted();
}

}  // namespace vcl
