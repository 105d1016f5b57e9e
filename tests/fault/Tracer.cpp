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

std::vector<Worker> Workers(pid_t pid) {
  std::vector<Worker> workers;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return workers;
  while (dirent* e = readdir(d)) {
    const pid_t tid = pid_t(std::atoi(e->d_name));
    if (tid <= 0 || tid == pid) continue;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid, sizeof set, &set) != 0 || CPU_COUNT(&set) != 1) continue;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) workers.push_back({tid, cpu});
  }
  closedir(d);
  return workers;
}

std::string Place(pid_t pid, std::uint64_t address) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  char text[64];
  while (std::getline(maps, line)) {
    // start-end perms offset dev inode path
    unsigned long long start = 0, end = 0, offset = 0;
    int pathAt = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx %*s %*s %n", &start, &end, &offset, &pathAt) <
            3 ||
        address < start || address >= end)
      continue;
    const std::string path = pathAt > 0 ? line.substr(std::size_t(pathAt)) : "";
    if (path.empty()) break;
    std::snprintf(text, sizeof text, "+0x%llx", address - start + offset);
    return path.substr(path.rfind('/') + 1) + text;
  }
  std::snprintf(text, sizeof text, "0x%" PRIx64, address);
  return text;
}

Tracer::Tracer(pid_t pid, pid_t tid) : pid_(pid), tid_(tid) {
  mem_ = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (cs_open(CS_ARCH_X86, CS_MODE_64, &cs_) == CS_ERR_OK) cs_option(cs_, CS_OPT_DETAIL, CS_OPT_ON);
}

Tracer::~Tracer() {
  Release();
  if (cs_) cs_close(&cs_);
  if (mem_ >= 0) close(mem_);
}

bool Tracer::Stop() {
  if (ptrace(PTRACE_SEIZE, tid_, nullptr, nullptr) != 0) return false;
  seized_ = true;
  if (ptrace(PTRACE_INTERRUPT, tid_, nullptr, nullptr) != 0) return false;
  int status = 0;
  if (waitpid(tid_, &status, __WALL) != tid_ || !WIFSTOPPED(status)) return false;
  return ptrace(PTRACE_GETREGS, tid_, nullptr, &regs_) == 0;
}

bool Tracer::Step(int* signal) {
  if (signal) *signal = 0;
  if (ptrace(PTRACE_SINGLESTEP, tid_, nullptr, nullptr) != 0) return false;
  return Stopped(signal);
}

bool Tracer::Continue(int* signal) {
  if (signal) *signal = 0;
  if (ptrace(PTRACE_CONT, tid_, nullptr, nullptr) != 0) return false;
  return Stopped(signal);
}

bool Tracer::SetBreakpoints(const std::vector<unsigned long long>& addresses) {
  constexpr std::size_t kRegisters = 4;
  const auto debugRegister = [](std::size_t i) {
    return reinterpret_cast<void*>(offsetof(struct user, u_debugreg) + i * sizeof(long));
  };
  // DR7 off first: a breakpoint is never half set.
  if (ptrace(PTRACE_POKEUSER, tid_, debugRegister(7), nullptr) != 0) return false;
  breakpoints_ = false;
  if (addresses.size() > kRegisters) return false;
  unsigned long control = 0;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (ptrace(PTRACE_POKEUSER, tid_, debugRegister(i), reinterpret_cast<void*>(addresses[i])) != 0)
      return false;
    control |= 1ul << (2 * i);  // enabled for this thread, on execution (type and length 0)
  }
  if (ptrace(PTRACE_POKEUSER, tid_, debugRegister(7), reinterpret_cast<void*>(control)) != 0)
    return false;
  breakpoints_ = control != 0;
  return true;
}

bool Tracer::Stopped(int* signal) {
  int status = 0;
  if (waitpid(tid_, &status, __WALL) != tid_) return false;
  if (!WIFSTOPPED(status)) {
    seized_ = false;
    return false;
  }
  if (WSTOPSIG(status) != SIGTRAP) {
    if (signal) *signal = WSTOPSIG(status);
    return false;
  }
  return ptrace(PTRACE_GETREGS, tid_, nullptr, &regs_) == 0;
}

bool Tracer::WriteRegisters() {
  return ptrace(PTRACE_SETREGS, tid_, nullptr, &regs_) == 0;
}

bool Tracer::ReadFloatRegisters(user_fpregs_struct& fp) {
  return ptrace(PTRACE_GETFPREGS, tid_, nullptr, &fp) == 0;
}

bool Tracer::WriteFloatRegisters(const user_fpregs_struct& fp) {
  return ptrace(PTRACE_SETFPREGS, tid_, nullptr, const_cast<user_fpregs_struct*>(&fp)) == 0;
}

std::optional<Instruction> Tracer::Decode() {
  std::uint8_t code[16];
  if (!cs_ || pread(mem_, code, sizeof code, off_t(regs_.rip)) != ssize_t(sizeof code))
    return std::nullopt;
  cs_insn* insn = nullptr;
  if (cs_disasm(cs_, code, sizeof code, regs_.rip, 1, &insn) != 1) return std::nullopt;
  Instruction out;
  out.text = std::string(insn->mnemonic) + " " + insn->op_str;
  out.id = insn->id;
  out.x87 = insn->mnemonic[0] == 'f';
  out.address = insn->address;
  cs_regs reads, writes;
  std::uint8_t readCount = 0, writeCount = 0;
  if (cs_regs_access(cs_, insn, reads, &readCount, writes, &writeCount) == CS_ERR_OK) {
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

void Tracer::Release(int signal) {
  // A breakpoint left behind would stop the thread with nobody to resume it.
  if (seized_ && breakpoints_) SetBreakpoints({});
  if (seized_) ptrace(PTRACE_DETACH, tid_, nullptr, reinterpret_cast<void*>(std::intptr_t(signal)));
  seized_ = false;
}

bool Tracer::WaitForEnd() {
  for (;;) {
    int status = 0;
    if (waitpid(tid_, &status, __WALL) != tid_) return false;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      seized_ = false;
      return true;
    }
    // Any other stop (a signal for the thread, the process's group stop): keep it stopped.
  }
}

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

}  // namespace faultinject
