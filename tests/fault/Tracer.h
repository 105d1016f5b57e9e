#pragma once
// ptrace and capstone helpers of the fault injector and the injection benchmark: one thread of
// another process stopped, stepped one instruction at a time, its instructions decoded and its
// registers read and changed, as a processor that computes wrongly would change them.
#include <capstone/capstone.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace faultinject {

// A check worker thread of the program: it is pinned to exactly one processor.
struct Worker {
  pid_t tid = 0;
  int processor = -1;
};

// The threads of `pid` pinned to one processor each, in the order the kernel lists them.
std::vector<Worker> Workers(pid_t pid);

// One decoded instruction, with the registers it reads and writes (capstone's ids).
struct Instruction {
  std::string text;
  unsigned id = 0;
  bool x87 = false;
  std::vector<std::uint16_t> reads, writes;
  // The first memory operand's base and index registers (0: none), and whether an operand
  // is a register (its id in `registerOperand`).
  std::uint16_t memoryBase = 0, memoryIndex = 0;
  std::uint16_t registerOperand = 0;
  // Every register operand, in order (an instruction naming one register twice, as in
  // `xor eax, eax`, lists it twice).
  std::vector<std::uint16_t> registerOperands;
  std::uint64_t address = 0;  // where it is in the process
};

class Tracer {
 public:
  Tracer(pid_t pid, pid_t tid);
  ~Tracer();  // detaches, letting the thread run on
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;

  // Seizes and stops the thread; false when it cannot (gone, not permitted).
  bool Stop();
  // One instruction; false when the thread did not stop again after it (it ended, or a
  // signal other than the step's trap arrived: `signal` says which).
  bool Step(int* signal = nullptr);
  // Breakpoints at `addresses` (at most four: the processor's debug registers, this thread's
  // alone) in place of those set before; an empty list clears them, and so does Release.
  bool SetBreakpoints(const std::vector<unsigned long long>& addresses);
  // Lets the thread run until it is about to run an instruction at a breakpoint; false as Step.
  bool Continue(int* signal = nullptr);
  user_regs_struct& Registers() { return m_regs; }
  bool WriteRegisters();
  bool ReadFloatRegisters(user_fpregs_struct& fp);
  bool WriteFloatRegisters(const user_fpregs_struct& fp);
  // The instruction at the thread's instruction pointer.
  std::optional<Instruction> Decode();
  // Lets the thread go on (detaches), delivering `signal` to it when not 0, else the signal
  // that stopped a Step, if one did; the destructor does it too.
  void Release(int signal = 0);
  // Waits until the stopped thread ends (the process ends); true when it did.
  bool WaitForEnd();

 private:
  // Waits for the stop after a step or a run: true for the trap that ends it.
  bool Stopped(int* signal);

  pid_t m_pid, m_tid;
  int m_mem = -1;
  csh m_cs = 0;
  bool m_seized = false;
  bool m_breakpoints = false;
  int m_pending = 0;  // a signal for the thread that stopped the last step or run
  user_regs_struct m_regs{};
};

// Where `address` is in the process's files: "FILE+0xOFFSET" (the offset in the file, as
// addr2line takes it), or the address itself when no file is mapped there.
std::string Place(pid_t pid, std::uint64_t address);

// Whether `address` is in a shared library's code (a mapped file named *.so, *.so.N or *.dll:
// the C library, Wine's own modules): not the program's own code.
bool InSharedLibrary(pid_t pid, std::uint64_t address);

// The 64-bit register that holds capstone register `reg` (eax, ax, al: rax), as a pointer into
// `regs`; null for registers that are not general.
unsigned long long* GeneralRegister(user_regs_struct& regs, std::uint16_t reg);

// Which 64-bit register holds capstone register `reg`, as the index of its field in
// `user_regs_struct` (eax, ax, al: rax's); -1 for registers that are not general. Two registers
// with the same slot are parts of one register.
int GeneralRegisterSlot(std::uint16_t reg);

}  // namespace faultinject
