// What TThread does the same on every platform: resuming and terminating open the start gate
// (TThread::Release, the platform's own in vcl/linux/Thread.cpp and vcl/win32/Thread.cpp).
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

}  // namespace vcl
