// What TThread does the same on every platform: resuming and terminating open the start gate,
// and the thread's entry runs Execute as ContainFaults asks. The platform's own parts
// (TThread::Release, Run and RunContained) are in vcl/linux/Thread.cpp and
// vcl/win32/Thread.cpp.
#include "vcl/Classes.h"
#include "vcl/Outside.h"

namespace vcl {

void TThread::Resume() {
  outside().ThreadCalled(TThreadCall::Resume, m_handle, 0);
  Release();
}

void TThread::Terminate() {
  m_terminated.store(true, std::memory_order_release);
  Release();
}

void TThread::RunExecute() {
  if (ContainFaults)
    RunContained(this);
  else
    EnterAndExecute();
}

void TThread::EnterAndExecute() {
  WaitAtGate();
  if (Terminated()) return;
  try {
    Execute();
  } catch (...) {
    // An exception cannot leave a thread; like a fault, it just ends Execute.
  }
}

}  // namespace vcl
