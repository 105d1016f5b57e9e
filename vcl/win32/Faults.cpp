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

#include <algorithm>
#include <atomic>
#include <mutex>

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

// The notice, double-buffered: the writer fills the buffer not in use, then publishes it.
struct Notice {
  wchar_t path[MAX_PATH * 4];
  char before[512];
  char after[512];
};
Notice notices[2];
std::atomic<int> currentNotice{-1};
std::atomic<bool> noticeWritten{false};
std::mutex noticeWriters;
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

void Append(char* line, std::size_t& used, std::size_t size, const char* text) {
  while (*text && used < size) line[used++] = *text++;
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* info) {
  const char* words = Words(info->ExceptionRecord->ExceptionCode);
  const int index = currentNotice.load();
  if (words && index >= 0 && !noticeWritten.exchange(true) && notices[index].path[0]) {
    const Notice& notice = notices[index];
    char line[1200];
    std::size_t used = 0;
    Append(line, used, sizeof line, notice.before);
    Append(line, used, sizeof line, words);
    Append(line, used, sizeof line, notice.after);
    HANDLE file = CreateFileW(notice.path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, line, DWORD(used), &written, nullptr);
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
  std::lock_guard<std::mutex> hold(noticeWriters);
  const int next = currentNotice.load() == 0 ? 1 : 0;
  Notice& notice = notices[next];
  const std::wstring wide = win32::Widen(path);
  // A path that does not fit is not cut to another file's name: no notice then.
  const std::size_t n = wide.size() < std::size(notice.path) ? wide.size() : 0;
  std::copy_n(wide.data(), n, notice.path);
  notice.path[n] = L'\0';
  auto copy = [](char* to, std::size_t size, const std::string& text) {
    const std::size_t count = std::min(text.size(), size - 1);
    std::copy_n(text.data(), count, to);
    to[count] = '\0';
  };
  copy(notice.before, sizeof notice.before, before);
  copy(notice.after, sizeof notice.after, after);
  currentNotice.store(next);
}

}  // namespace vcl
