// Hardware faults on Linux: SIGSEGV, SIGBUS, SIGFPE, SIGILL.
// [X] raised by the processor (si_code > 0) on a thread with a guard: a jump back to the
//     guard, which ends that thread's Execute (TThread::RunContained)
// [X] anywhere else, or sent by another process: the notice appended to the log, the action
//     that was there before ours put back, the fault taken again (the program ends as the
//     system ends it, a core dump included where the system keeps them)
// [X] on an alternate stack: each contained thread has its own, the thread that installs the
//     handlers gets one
// [X] only async-signal-safe work in the handler: open, write, close, sigaction, raise,
//     siglongjmp, lock-free atomics
#include "vcl/Faults.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "vcl/common/FaultNotice.h"
#include "vcl/posix/FaultGuard.h"

namespace vcl {

namespace posix {

thread_local FaultGuard* currentGuard = nullptr;

namespace {
// Larger than the handler's needs (a notice line of a few hundred bytes) and than
// MINSIGSTKSZ on every x86 processor's largest register state.
constexpr std::size_t kAlternateStackSize = 64 * 1024;
}  // namespace

AlternateStack::AlternateStack() : m_memory(new char[kAlternateStackSize]) {
  stack_t stack{};
  stack.ss_sp = m_memory;
  stack.ss_size = kAlternateStackSize;
  m_installed = sigaltstack(&stack, nullptr) == 0;
}

AlternateStack::~AlternateStack() {
  if (m_installed) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  delete[] m_memory;
}

}  // namespace posix

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previousActions[std::size(kFaultSignals)];

const char* Words(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "invalid memory access";
    case SIGBUS:
      return "bus error";
    case SIGFPE:
      return "arithmetic fault";
    default:
      return "illegal instruction";
  }
}

// Async-signal-safe: one write of the whole line, appended.
void WriteNotice(int signal) {
  char line[1200];
  const char* path = nullptr;
  const std::size_t length = faults::ComposeNotice(Words(signal), line, sizeof line, &path);
  if (length == 0) return;
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0) return;
  ssize_t written = write(file, line, length);
  (void)written;  // nothing more can be done about a lost notice
  close(file);
}

std::size_t SlotOf(int signal) {
  for (std::size_t i = 0; i < std::size(kFaultSignals); ++i)
    if (kFaultSignals[i] == signal) return i;
  return 0;
}

void OnFault(int signal, siginfo_t* info, void*) {
  const int saved = errno;
  posix::FaultGuard* const guard = posix::currentGuard;
  if (guard && info && info->si_code > 0) {
    posix::currentGuard = nullptr;
    siglongjmp(guard->resume, posix::kGuardFaulted);
  }
  WriteNotice(signal);
  sigaction(signal, &previousActions[SlotOf(signal)], nullptr);
  // A fault by the processor strikes again when the handler returns; a signal sent by a
  // process is sent again (blocked until then).
  if (!info || info->si_code <= 0) raise(signal);
  errno = saved;
}

}  // namespace

void InstallFaultHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kFaultSignals); ++i)
      sigaction(kFaultSignals[i], &action, &previousActions[i]);
  });
  // The installing thread's stack for the handler, for the rest of the process.
  thread_local posix::AlternateStack* stack = nullptr;
  if (!stack) {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE))
      stack = new posix::AlternateStack;  // kept: the thread may fault until it ends
  }
}

void SetFaultNotice(const std::string& path, const std::string& before, const std::string& after) {
  InstallFaultHandlers();
  faults::StoreNotice(path, before, after);
}

}  // namespace vcl
