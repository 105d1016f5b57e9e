/*
 * Controls one thread of another process through ptrace and reads its code bytes from
 * /proc/PID/mem, while free functions here answer questions from /proc about threads and mapped
 * files. Stop comes first. Step and Continue then resume the thread, and both end in Stopped,
 * which refreshes the cached registers in m_regs. Decode works at the instruction pointer in that
 * cache, and changes to the cache reach the thread only through WriteRegisters. m_seized records
 * whether there is still a thread to detach, which Release and the destructor rely on.
 */
#include "Tracer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace faultinject {

// An unreadable task directory gives an empty list, the same result as a process without pinned
// threads.
std::vector<Worker> Workers(pid_t pid) {
  std::vector<Worker> workers;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return workers;
  while (dirent* e = readdir(d)) {
    const pid_t tid = pid_t(std::atoi(e->d_name));
    // The atoi result is 0 for "." and "..", which drops them; the main thread, whose tid equals
    // the pid, is left out too.
    if (tid <= 0 || tid == pid) continue;
    cpu_set_t set;
    CPU_ZERO(&set);
    // A thread that ended since readdir listed it fails here and is passed over.
    if (sched_getaffinity(tid, sizeof set, &set) != 0 || CPU_COUNT(&set) != 1) continue;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) workers.push_back({tid, cpu});
  }
  closedir(d);
  return workers;
}

// Example: with a mapping 401000-402000 at file offset 1000 (hex), address 0x401234 gives 0x401234
// - 0x401000 + 0x1000, so "FILE+0x1234".
std::string Place(pid_t pid, std::uint64_t address) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  char text[64];
  while (std::getline(maps, line)) {
    // start-end perms offset dev inode path
    unsigned long long start = 0, end = 0, offset = 0;
    int pathAt = 0;
    // Only start, end and offset count towards sscanf's result: the %* fields and %n do not.
    // pathAt receives the column where the path begins.
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx %*s %*s %n", &start, &end, &offset, &pathAt) <
            3 ||
        address < start || address >= end)
      continue;
    const std::string path = pathAt > 0 ? line.substr(std::size_t(pathAt)) : "";
    // Memory mapped without a name has no file offset to report, so the plain address is used.
    if (path.empty()) break;
    std::snprintf(text, sizeof text, "+0x%llx", address - start + offset);
    // A name without a slash, such as [stack], is kept whole, since npos + 1 wraps to 0.
    return path.substr(path.rfind('/') + 1) + text;
  }
  std::snprintf(text, sizeof text, "0x%" PRIx64, address);
  return text;
}

bool InSharedLibrary(pid_t pid, std::uint64_t address) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    int pathAt = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 ||
        address < start || address >= end)
      continue;
    // The test is on the last path component alone, so a directory with ".so." in its name does
    // not count. An unnamed mapping gives an empty name and so false.
    const std::string name = pathAt > 0 ? line.substr(line.find_last_of('/') + 1) : std::string();
    const auto endsWith = [&name](const char* tail) {
      const std::size_t n = std::strlen(tail);
      return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    return endsWith(".so") || name.find(".so.") != std::string::npos || endsWith(".dll");
  }
  return false;
}

// Failures are not reported here: without the memory file or capstone, Decode returns nothing. The
// detail option is needed for the operands and register lists Decode reads.
Tracer::Tracer(pid_t pid, pid_t tid) : m_pid(pid), m_tid(tid) {
  m_mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (cs_open(CS_ARCH_X86, CS_MODE_64, &m_cs) == CS_ERR_OK)
    cs_option(m_cs, CS_OPT_DETAIL, CS_OPT_ON);
}

Tracer::~Tracer() {
  Release();
  if (m_cs) cs_close(&m_cs);
  if (m_mem >= 0) close(m_mem);
}

bool Tracer::Stop() {
  if (ptrace(PTRACE_SEIZE, m_tid, nullptr, nullptr) != 0) return false;
  // Set before the interrupt, because seizing attaches without stopping: if a later step fails,
  // Release still knows to detach.
  m_seized = true;
  if (ptrace(PTRACE_INTERRUPT, m_tid, nullptr, nullptr) != 0) return false;
  int status = 0;
  // __WALL makes waitpid accept threads made by clone as well as ordinary children.
  if (waitpid(m_tid, &status, __WALL) != m_tid || !WIFSTOPPED(status)) return false;
  return ptrace(PTRACE_GETREGS, m_tid, nullptr, &m_regs) == 0;
}

bool Tracer::Step(int* signal) {
  if (signal) *signal = 0;
  // Resumes with no signal, so one that ended the previous step is not passed on, and Stopped then
  // clears m_pending. After a false result, call Release rather than Step again if the thread
  // should receive it.
  if (ptrace(PTRACE_SINGLESTEP, m_tid, nullptr, nullptr) != 0) return false;
  return Stopped(signal);
}

bool Tracer::Continue(int* signal) {
  if (signal) *signal = 0;
  if (ptrace(PTRACE_CONT, m_tid, nullptr, nullptr) != 0) return false;
  return Stopped(signal);
}

// The old breakpoints are gone even when this returns false, for instance for five addresses.
// Addresses go into debug registers 0 to 3 and DR7 enables them last.
bool Tracer::SetBreakpoints(const std::vector<unsigned long long>& addresses) {
  constexpr std::size_t kRegisters = 4;
  const auto debugRegister = [](std::size_t i) {
    return reinterpret_cast<void*>(offsetof(struct user, u_debugreg) + i * sizeof(long));
  };
  // DR7 off first: a breakpoint is never half set.
  if (ptrace(PTRACE_POKEUSER, m_tid, debugRegister(7), nullptr) != 0) return false;
  m_breakpoints = false;
  if (addresses.size() > kRegisters) return false;
  unsigned long control = 0;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (ptrace(PTRACE_POKEUSER, m_tid, debugRegister(i), reinterpret_cast<void*>(addresses[i])) !=
        0)
      return false;
    // Each register has two enable bits in DR7 and the lower one is used: two addresses give 1 | 4
    // = 5.
    control |= 1ul << (2 * i);  // enabled for this thread, on execution (type and length 0)
  }
  if (ptrace(PTRACE_POKEUSER, m_tid, debugRegister(7), reinterpret_cast<void*>(control)) != 0)
    return false;
  m_breakpoints = control != 0;
  return true;
}

bool Tracer::Stopped(int* signal) {
  m_pending = 0;
  int status = 0;
  if (waitpid(m_tid, &status, __WALL) != m_tid) return false;
  if (!WIFSTOPPED(status)) {
    // The thread has ended, so Release must not try to detach it.
    m_seized = false;
    return false;
  }
  if (WSTOPSIG(status) != SIGTRAP) {
    if (signal) *signal = WSTOPSIG(status);
    // A signal sent to the thread (not a stop of ptrace's own): kept for Release to deliver,
    // as the thread would have had it.
    if ((status >> 16) == 0) m_pending = WSTOPSIG(status);
    // m_regs is not refreshed on this path and still holds the values from the stop before.
    return false;
  }
  return ptrace(PTRACE_GETREGS, m_tid, nullptr, &m_regs) == 0;
}

bool Tracer::WriteRegisters() {
  return ptrace(PTRACE_SETREGS, m_tid, nullptr, &m_regs) == 0;
}

bool Tracer::ReadFloatRegisters(user_fpregs_struct& fp) {
  return ptrace(PTRACE_GETFPREGS, m_tid, nullptr, &fp) == 0;
}

bool Tracer::WriteFloatRegisters(const user_fpregs_struct& fp) {
  // ptrace takes a non-const pointer, though this request only reads from it.
  return ptrace(PTRACE_SETFPREGS, m_tid, nullptr, const_cast<user_fpregs_struct*>(&fp)) == 0;
}

// Decodes at the cached rip, so a changed but unwritten m_regs.rip would be followed too.
std::optional<Instruction> Tracer::Decode() {
  std::uint8_t code[16];
  // An x86 instruction is at most 15 bytes long, so 16 always cover it. A short read, as at the
  // end of mapped memory, counts as failure.
  if (!m_cs || pread(m_mem, code, sizeof code, off_t(m_regs.rip)) != ssize_t(sizeof code))
    return std::nullopt;
  cs_insn* insn = nullptr;
  if (cs_disasm(m_cs, code, sizeof code, m_regs.rip, 1, &insn) != 1) return std::nullopt;
  Instruction out;
  out.text = std::string(insn->mnemonic) + " " + insn->op_str;
  out.id = insn->id;
  // Judged by the mnemonic's first letter: fld and fmul match, while SSE's mulss does not.
  out.x87 = insn->mnemonic[0] == 'f';
  out.address = insn->address;
  cs_regs reads, writes;
  std::uint8_t readCount = 0, writeCount = 0;
  // These lists include registers an instruction uses implicitly, such as rax and rdx for idiv,
  // which are not among its operands.
  if (cs_regs_access(m_cs, insn, reads, &readCount, writes, &writeCount) == CS_ERR_OK) {
    out.reads.assign(reads, reads + readCount);
    out.writes.assign(writes, writes + writeCount);
  }
  const cs_x86& x86 = insn->detail->x86;
  for (std::uint8_t i = 0; i < x86.op_count; ++i) {
    const cs_x86_op& op = x86.operands[i];
    if (op.type == X86_OP_MEM && !out.memoryBase && !out.memoryIndex) {
      out.memoryBase = std::uint16_t(op.mem.base);
      out.memoryIndex = std::uint16_t(op.mem.index);
    } else if (op.type == X86_OP_REG) {
      if (!out.registerOperand) out.registerOperand = std::uint16_t(op.reg);
      out.registerOperands.push_back(std::uint16_t(op.reg));
    }
  }
  cs_free(insn, 1);
  return out;
}

// Does nothing once m_seized is false, so the destructor may follow an explicit call. Breakpoints
// and trap flag are dealt with before the detach, as ptrace can no longer reach the thread
// afterwards.
void Tracer::Release(int signal) {
  // A breakpoint left behind would stop the thread with nobody to resume it.
  if (m_seized && m_breakpoints) SetBreakpoints({});
  // A trap flag that shows is no longer the kernel's own step (stepping a popf or an iret
  // makes it the thread's): the thread would trap on its next instruction once let go.
  constexpr unsigned long long kTrapFlag = 0x100;
  // Read afresh rather than taken from m_regs, which may be stale after a signal or hold changes
  // never written to the thread.
  user_regs_struct now{};
  if (m_seized && ptrace(PTRACE_GETREGS, m_tid, nullptr, &now) == 0 && (now.eflags & kTrapFlag)) {
    now.eflags &= ~kTrapFlag;
    ptrace(PTRACE_SETREGS, m_tid, nullptr, &now);
  }
  if (m_seized)
    ptrace(PTRACE_DETACH, m_tid, nullptr,
           reinterpret_cast<void*>(std::intptr_t(signal ? signal : m_pending)));
  m_seized = false;
}

// Blocks without a time limit and never resumes the thread, so something else has to end it, such
// as a kill of the process.
bool Tracer::WaitForEnd() {
  for (;;) {
    int status = 0;
    if (waitpid(m_tid, &status, __WALL) != m_tid) return false;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      m_seized = false;
      return true;
    }
    // Any other stop (a signal for the thread, the process's group stop): keep it stopped.
  }
}

// The pointer covers the full 64 bits: writing through it for al replaces all of rax. The
// high-byte registers ah, bh, ch and dh have no case and give null.
unsigned long long* GeneralRegister(user_regs_struct& r, std::uint16_t reg) {
  switch (reg) {
    case X86_REG_RAX:
    case X86_REG_EAX:
    case X86_REG_AX:
    case X86_REG_AL:
      return &r.rax;
    case X86_REG_RBX:
    case X86_REG_EBX:
    case X86_REG_BX:
    case X86_REG_BL:
      return &r.rbx;
    case X86_REG_RCX:
    case X86_REG_ECX:
    case X86_REG_CX:
    case X86_REG_CL:
      return &r.rcx;
    case X86_REG_RDX:
    case X86_REG_EDX:
    case X86_REG_DX:
    case X86_REG_DL:
      return &r.rdx;
    case X86_REG_RSI:
    case X86_REG_ESI:
    case X86_REG_SI:
    case X86_REG_SIL:
      return &r.rsi;
    case X86_REG_RDI:
    case X86_REG_EDI:
    case X86_REG_DI:
    case X86_REG_DIL:
      return &r.rdi;
    case X86_REG_RBP:
    case X86_REG_EBP:
    case X86_REG_BP:
    case X86_REG_BPL:
      return &r.rbp;
    case X86_REG_RSP:
    case X86_REG_ESP:
    case X86_REG_SP:
    case X86_REG_SPL:
      return &r.rsp;
    case X86_REG_R8:
    case X86_REG_R8D:
    case X86_REG_R8W:
    case X86_REG_R8B:
      return &r.r8;
    case X86_REG_R9:
    case X86_REG_R9D:
    case X86_REG_R9W:
    case X86_REG_R9B:
      return &r.r9;
    case X86_REG_R10:
    case X86_REG_R10D:
    case X86_REG_R10W:
    case X86_REG_R10B:
      return &r.r10;
    case X86_REG_R11:
    case X86_REG_R11D:
    case X86_REG_R11W:
    case X86_REG_R11B:
      return &r.r11;
    case X86_REG_R12:
    case X86_REG_R12D:
    case X86_REG_R12W:
    case X86_REG_R12B:
      return &r.r12;
    case X86_REG_R13:
    case X86_REG_R13D:
    case X86_REG_R13W:
    case X86_REG_R13B:
      return &r.r13;
    case X86_REG_R14:
    case X86_REG_R14D:
    case X86_REG_R14W:
    case X86_REG_R14B:
      return &r.r14;
    case X86_REG_R15:
    case X86_REG_R15D:
    case X86_REG_R15W:
    case X86_REG_R15B:
      return &r.r15;
    default:
      return nullptr;
  }
}

// The zeroed structure serves only to measure a distance in 8-byte fields: r15 comes first and
// gives 0, while rax, eax and al all give 10.
int GeneralRegisterSlot(std::uint16_t reg) {
  user_regs_struct regs{};
  const unsigned long long* field = GeneralRegister(regs, reg);
  return field ? int(field - reinterpret_cast<const unsigned long long*>(&regs)) : -1;
}

}  // namespace faultinject
