#pragma once
// The x87 floating-point unit as the floating-point check uses it. The expected values rest
// on x87 arithmetic: every operation rounded to a 64-bit significand, every stored result
// rounded to a double. Each check thread loads that setting itself, since threads need not
// start with it (Windows threads start at 53 bits).
//
// Invalid operation, division by zero and overflow end a pass. Rather than unmasking them
// (a hardware trap arrives as a signal that could take the process down), the checks run
// with every exception masked and read the unit's sticky flags only where a fault could change
// what is counted (when a comparison mismatches, before the stop is acted on, before a pass
// counts as completed): a faulted pass still ends without counting a mismatch, a healthy
// pass never waits for the read, and no signal is ever raised.
#include <cstdint>

#if !defined(__i386__) && !defined(__x86_64__)
#error "The floating-point check needs the x87 unit of an x86 or x86-64 processor."
#endif

// 64-bit significand, round to nearest, all exceptions masked (the check's traps, invalid
// operation, division by zero and overflow, are read back as flags instead).
constexpr std::uint16_t CheckControlWord = 0x133F;
// Status flags that end a pass: invalid operation, division by zero, overflow.
constexpr std::uint16_t FaultFlags = 0x0001 | 0x0004 | 0x0008;

// Resets the unit (clearing its flags) and loads CheckControlWord. Called on the thread
// that computes, before the first iteration.
void PrepareFloatUnit();
// The control word, and setting it back (for code that borrows a thread: tests, tools).
std::uint16_t FloatControlWord();
void SetFloatControlWord(std::uint16_t word);

// The fault flags raised since PrepareFloatUnit, read after `x` and `y` are stored: every
// operation of an iteration feeds them, so none can be reordered past this read. The read
// waits for every pending x87 operation, so the pass loop asks only where it must.
inline std::uint16_t FloatFaults(const double& x, const double& y) {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status) : "m"(x), "m"(y));
  return status & FaultFlags;
}

// Borrows the calling thread for check arithmetic: prepares the unit, and puts the previous
// control word back (with the flags cleared) at the end of the scope.
class TCheckArithmetic {
 public:
  TCheckArithmetic() : m_saved(FloatControlWord()) { PrepareFloatUnit(); }
  ~TCheckArithmetic();
  TCheckArithmetic(const TCheckArithmetic&) = delete;
  TCheckArithmetic& operator=(const TCheckArithmetic&) = delete;

 private:
  std::uint16_t m_saved;
};
