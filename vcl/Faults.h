#pragma once
// Hardware faults: an invalid memory access, an integer division fault, an illegal
// instruction. On a thread that contains its faults (TThread::ContainFaults) such a fault ends
// Execute and calls Faulted on that thread; the program runs on. Anywhere else it still ends
// the program as the system ends it, after one notice line is appended to a file (the log).
// [X] Linux: SIGSEGV, SIGBUS, SIGFPE, SIGILL raised by the processor (not sent by kill), each
//     handled on an alternate stack; the handler does only async-signal-safe work
// [X] Windows: a vectored exception handler for access violations, in-page errors, integer
//     division by zero and overflow, illegal and privileged instructions
// [ ] SIGABRT, SIGTRAP and other signals keep their actions
#include <string>

namespace vcl {

// Installs the process's handlers (once; later calls do nothing) and gives the calling thread
// an alternate stack, so that a fault that wrecked its stack pointer still reaches the
// handler. Threads that contain their faults install them themselves; a program calls it on
// its user-interface thread to have the notice written.
void InstallFaultHandlers();

// The notice a fault outside the contained threads appends to `path` before the program
// ends: `before`, a few words naming the fault ("invalid memory access", ...), `after`. The
// handler cannot format a time or allocate, so the caller renders the line's text, time stamp
// included, and renders it again as time passes (the user-interface thread's monitor, each
// tick). An empty path writes nothing. Any thread; installs the handlers.
void SetFaultNotice(const std::string& path, const std::string& before, const std::string& after);

}  // namespace vcl
