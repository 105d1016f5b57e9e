#pragma once
// TThread: a thread object whose Execute runs on its own operating-system thread.
// [X] suspended creation, Resume, Terminate, Terminated, Handle, Execute, waiting destructor
// [X] Ended: the thread has left Execute or skipped it (for stoppers that must not hang)
// [X] hardware faults contained: ContainFaults and Faulted (vcl/Faults.h)
// [ ] CreateSuspended false (refused: see the constructor), FreeOnTerminate, Synchronize
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vcl {

// An operating-system thread as the priority and affinity calls of vcl/Windows.h accept it.
using THandle = std::uintptr_t;

class TThread {
 public:
  // Creates the operating-system thread. With CreateSuspended true it exists but does not
  // run Execute until Resume. Throws vcl::Exception when the thread cannot be created, and
  // for CreateSuspended false: a base class cannot start Execute safely before the derived
  // object is built, so callers create suspended and call Resume.
  explicit TThread(bool CreateSuspended) : TThread(CreateSuspended, false) {}
  // Sets Terminated, lets a thread that never ran go on (it then skips Execute) and waits
  // for the thread to end. User-interface thread; never from the thread itself.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Lets a suspended thread run Execute; later calls do nothing. Any thread but this one.
  void Resume();
  // Asks Execute to stop; a thread that never ran is let go at once and skips Execute.
  // Any thread.
  void Terminate();
  // True once Terminate has been called; every call reads the flag afresh. Any thread.
  bool Terminated() const { return m_terminated.load(std::memory_order_acquire); }
  // True once the thread has left Execute, or skipped it, and no longer touches this
  // object apart from ending. Any thread.
  bool Ended() const { return m_ended.load(std::memory_order_acquire); }

  // The thread as SetThreadPriority and SetThreadAffinityMask take it; valid from
  // construction until destruction.
  const THandle& Handle = m_handle;

 protected:
  // The thread's work; runs at most once, on this object's own thread.
  virtual void Execute() = 0;

  // The same, for a thread whose hardware faults (vcl/Faults.h) must not end the program
  // (`containFaults`, then ContainFaults): a fault out of the start gate's wait, in Execute, or
  // after it on the way out, abandons Execute where it struck (no destructor of its locals
  // runs, so Execute must hold no lock or resource then) and calls Faulted on the same
  // thread, once; the thread then ends as if Execute had returned. A second fault, in Faulted
  // or after it, ends the program. Given to the constructor, since the new thread reads it
  // as it starts, while the derived object may still be in construction.
  TThread(bool CreateSuspended, bool containFaults);
  const bool ContainFaults;
  // What the thread does about a contained fault; nothing by default. Runs on this thread, on
  // its own stack again, with the signal handlers' work done.
  virtual void Faulted() {}

 private:
  static void* Run(void* self);
  // The start gate, then Execute unless terminated before the thread ran: under the fault
  // guard where ContainFaults asks, else with its exceptions stopped. The thread's own, from
  // Run.
  void RunExecute();
  // Waits at the start gate, then runs Execute unless terminated first; an exception leaving
  // Execute ends it quietly.
  void EnterAndExecute();
  // EnterAndExecute under the fault guard (platform code): a released worker's first
  // instructions, out of the gate's wait, run on its processor too.
  static void RunContained(TThread* t);
  void Release();     // opens the start gate
  void WaitAtGate();  // until it is open (platform code); holds no lock once woken
  struct Start;       // the platform's thread entry, where it differs from Run's signature

  THandle m_handle = 0;
  std::uintptr_t m_thread = 0;  // pthread_t, or the Windows thread's HANDLE
  std::atomic<bool> m_terminated{false};
  std::atomic<bool> m_ended{false};
  std::mutex m_gate;
  std::condition_variable m_gateChanged;
  std::atomic<bool> m_released{false};  // the start gate is open
  bool m_published = false;             // guarded by m_gate: m_handle is set
};

}  // namespace vcl
