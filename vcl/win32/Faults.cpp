// Hardware faults on Windows.
// [X] on a thread with a guard: a vectored exception handler (mingw's GCC has no __try) takes
//     an access violation, an in-page error, a misaligned access, an integer division by zero
//     or overflow, an illegal or privileged instruction at first chance, and points the thread
//     at its guard, which ends that thread's Execute (TThread::RunContained)
// [X] anywhere else, unhandled: the notice appended to the log by the unhandled-exception
//     filter, then the system's own handling (the program ends)
// [ ] no alternate stack: a fault that left the stack pointer unusable cannot be dispatched
//     on that thread, and the system ends the program without a notice
#include "vcl/Faults.h"

#include <iterator>
#include <mutex>

#include "vcl/common/FaultNotice.h"
#include "vcl/win32/FaultGuard.h"
#include "vcl/win32/Win32.h"

namespace vcl {

namespace win32 {
namespace {

// A thread-local slot read without allocation or lock, from any handler.
DWORD GuardSlot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}

}  // namespace

FaultGuard* CurrentGuard() {
  return static_cast<FaultGuard*>(TlsGetValue(GuardSlot()));
}

void SetCurrentGuard(FaultGuard* guard) {
  TlsSetValue(GuardSlot(), guard);
}

void ResumeAtGuard() {
  FaultGuard* const guard = CurrentGuard();
  SetCurrentGuard(nullptr);
  __builtin_longjmp(guard->resume, 1);
}

}  // namespace win32

namespace {

bool ContainedFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return true;
    default:
      return false;
  }
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  win32::FaultGuard* const guard = win32::CurrentGuard();
  if (!guard || !ContainedFault(info->ExceptionRecord->ExceptionCode))
    return EXCEPTION_CONTINUE_SEARCH;
  guard->faulted = true;
  // Continue at ResumeAtGuard on the stack below the one Execute was called on (all of it
  // Execute's, abandoned now), as after a call: 16-byte aligned less the return address.
  const std::uintptr_t stack = ((guard->stack - 128) & ~std::uintptr_t(15)) - sizeof(void*);
#if defined(_WIN64)
  info->ContextRecord->Rsp = stack;
  info->ContextRecord->Rip = reinterpret_cast<std::uintptr_t>(&win32::ResumeAtGuard);
#else
  info->ContextRecord->Esp = DWORD(stack);
  info->ContextRecord->Eip = DWORD(reinterpret_cast<std::uintptr_t>(&win32::ResumeAtGuard));
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

const char* Words(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_STACK_OVERFLOW:
      return "invalid memory access";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
      return "arithmetic fault";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return "illegal instruction";
    default:
      return nullptr;
  }
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* info) {
  const char* words = Words(info->ExceptionRecord->ExceptionCode);
  char line[1200];
  const char* path = nullptr;
  const std::size_t length = words ? faults::ComposeNotice(words, line, sizeof line, &path) : 0;
  wchar_t widePath[4096];
  if (length != 0 &&
      MultiByteToWideChar(CP_UTF8, 0, path, -1, widePath, int(std::size(widePath))) > 0) {
    HANDLE file = CreateFileW(widePath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, line, DWORD(length), &written, nullptr);
      CloseHandle(file);
    }
  }
  return previousFilter ? previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallFaultHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    win32::CurrentGuard();  // the slot exists before any handler reads it
    AddVectoredExceptionHandler(1, &OnException);
    previousFilter = SetUnhandledExceptionFilter(&OnUnhandled);
  });
}

void SetFaultNotice(const std::string& path, const std::string& before, const std::string& after) {
  InstallFaultHandlers();
  faults::StoreNotice(path, before, after);
}

}  // namespace vcl
