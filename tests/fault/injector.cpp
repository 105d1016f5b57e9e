// Makes one check worker of a running Dravenkel fault as a processor that computes wrongly
// would make it: the fault tests' injector (never part of the program).
//
//   fault_injector PID address|divide|skip|hold float|int
//
// address: the worker's next memory access through a general register goes to an invalid
//          (non-canonical) address; divide: its next idiv by a register divides by zero;
// skip:    the top bit of its countdown to the next comparison flips, so the rest of its
//          pass compares nothing and no mismatch shows it;
// hold:    the worker is stopped and kept stopped until the program ends (it misses its stop).
// Prints "processor=N kind=K" (the processor the worker is pinned to) once it has done so;
// exit status 0 on success, 1 when no worker of that kind could be made to.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "Tracer.h"

using namespace faultinject;

namespace {

// Steps until the worker shows its kind in its check loop: an idiv (integer) or an x87
// instruction (float) of the program's own code that runs a second time. A thread still
// starting is not in its loop yet, and a fault there is not the worker's: under Wine, say, the
// system's own code saves the x87 control word on each of its calls.
const char* KindOf(Tracer& t, pid_t pid) {
  std::unordered_map<unsigned long long, int> runs;
  for (int i = 0; i < 200000; ++i) {
    const auto insn = t.Decode();
    const unsigned long long at = t.Registers().rip;
    if (insn && (insn->id == X86_INS_IDIV || insn->x87) && ++runs[at] == 2 &&
        !InSharedLibrary(pid, at))
      return insn->x87 ? "float" : "int";
    if (!t.Step()) return nullptr;
  }
  return nullptr;
}

bool Address(Tracer& t, std::string& what) {
  for (int i = 0; i < 200000; ++i) {
    const auto insn = t.Decode();
    if (insn && insn->id != X86_INS_LEA && insn->id != X86_INS_NOP && insn->memoryBase &&
        insn->memoryBase != X86_REG_RSP) {
      if (unsigned long long* base = GeneralRegister(t.Registers(), insn->memoryBase)) {
        *base = 0x8000000000000000ull;
        what = insn->text;
        return t.WriteRegisters();
      }
    }
    if (!t.Step()) return false;
  }
  return false;
}

bool Divide(Tracer& t, std::string& what) {
  for (int i = 0; i < 200000; ++i) {
    const auto insn = t.Decode();
    if (insn && insn->id == X86_INS_IDIV && insn->registerOperand) {
      if (unsigned long long* divisor = GeneralRegister(t.Registers(), insn->registerOperand)) {
        *divisor = 0;
        what = insn->text;
        return t.WriteRegisters();
      }
    }
    if (!t.Step()) return false;
  }
  return false;
}

// Where a general register's value is kept in `user_regs_struct` (its 64-bit register), as an
// index of the structure's fields; -1 for other registers (and for the stack pointer).
int RegisterSlot(std::uint16_t reg) {
  const int slot = GeneralRegisterSlot(reg);
  return slot == GeneralRegisterSlot(X86_REG_RSP) ? -1 : slot;
}

unsigned long long& Slot(user_regs_struct& regs, int slot) {
  return reinterpret_cast<unsigned long long*>(&regs)[slot];
}

// The loop's countdown to its next comparison, as the worker's code keeps it: the instruction
// that takes one from it every iteration, the register it is kept in, and the value the loop
// reloads it with after each comparison (the stride).
struct Countdown {
  unsigned long long address = 0;
  int slot = -1;
  std::uint32_t reload = 0;
  std::string text;
};

// What one instruction did to one register each time it ran, watched for the countdown's
// pattern: it leaves the register one less than it found it, and finds it, each time it runs
// again, either as it left it or, when it had left it at zero (the comparison was due), at the
// value the loop reloads after every comparison.
struct Watched {
  int decrements = 0;
  bool other = false;  // it once did something else: not the countdown
  std::uint32_t left = 0;
  int reloads = 0;  // reloads to the same value since the pattern last broke
  std::uint32_t reload = 0;

  void Saw(std::uint32_t found, std::uint32_t leaves) {
    if (leaves != found - 1) {
      other = true;
      return;
    }
    if (decrements > 0 && found != left) {
      // Changed since it last ran: the reload after a comparison, or the pattern broke (a
      // pass ended, or this is not the countdown).
      if (left == 0 && (reloads == 0 || found == reload)) {
        ++reloads;
        reload = found;
      } else {
        reloads = 0;
      }
    }
    ++decrements;
    left = leaves;
  }
  bool IsCountdown() const { return !other && reloads >= 2; }
};

// Finds the countdown by what it does, not by where a compiler put it: the register that one
// instruction of the loop takes one from each time it runs, and that is reloaded with the same
// value each time it reached zero (Watched). Two such reloads in a row tell it apart from a
// down-counting index (never reloaded within a pass) and from a temporary value (which the loop
// does not carry from one iteration to the next). The worker is stepped through its first
// iterations to see which instructions take one from a register; from then on it runs, stopped
// only at those instructions (a comparison may be hundreds of iterations apart).
std::optional<Countdown> FindCountdown(Tracer& t) {
  std::map<std::pair<unsigned long long, int>, Watched> watched;
  std::unordered_map<unsigned long long, std::optional<Instruction>> decoded;
  std::optional<Countdown> countdown;
  // Runs the instruction at the thread's instruction pointer and watches what it did to the
  // registers it both read and wrote; `only`: to those already watched.
  const auto run = [&](bool only) {
    const unsigned long long address = t.Registers().rip;
    auto cached = decoded.find(address);
    if (cached == decoded.end()) cached = decoded.emplace(address, t.Decode()).first;
    const std::optional<Instruction>& insn = cached->second;
    user_regs_struct before = t.Registers();
    if (!t.Step()) return false;
    if (!insn) return true;
    for (const std::uint16_t written : insn->writes) {
      const int slot = RegisterSlot(written);
      bool readsIt = false;
      for (const std::uint16_t read : insn->reads) readsIt = readsIt || RegisterSlot(read) == slot;
      if (slot < 0 || !readsIt) continue;
      const std::uint32_t found = std::uint32_t(Slot(before, slot));
      const std::uint32_t leaves = std::uint32_t(Slot(t.Registers(), slot));
      const auto key = std::make_pair(address, slot);
      auto w = watched.find(key);
      if (w == watched.end()) {
        if (only || leaves != found - 1) continue;
        w = watched.emplace(key, Watched{}).first;
      }
      w->second.Saw(found, leaves);
      if (w->second.IsCountdown())
        countdown = Countdown{address, slot, w->second.reload, insn->text};
    }
    return true;
  };
  for (int i = 0; i < 2000 && !countdown; ++i)
    if (!run(false)) return std::nullopt;
  // The instructions that took one from a register every time they ran, the most often first.
  std::vector<std::pair<int, unsigned long long>> often;
  for (const auto& [key, w] : watched)
    if (!w.other && w.decrements >= 2) often.emplace_back(w.decrements, key.first);
  std::sort(often.rbegin(), often.rend());
  std::vector<unsigned long long> addresses;
  for (const auto& [decrements, address] : often)
    if (addresses.size() < 4 &&
        std::find(addresses.begin(), addresses.end(), address) == addresses.end())
      addresses.push_back(address);
  if (!countdown && !addresses.empty() && t.SetBreakpoints(addresses)) {
    for (int i = 0; i < 20000 && !countdown; ++i)
      if (!t.Continue() || !run(true)) return std::nullopt;
    t.SetBreakpoints({});
  }
  return countdown;
}

bool Skip(Tracer& t, std::string& what) {
  const std::optional<Countdown> countdown = FindCountdown(t);
  if (!countdown || !t.SetBreakpoints({countdown->address})) return false;
  // Flips the countdown's top bit just after the loop counted it down, then follows it until
  // the comparison that was due has gone by: the loop must have carried the flipped value, one
  // less each iteration, past it. A flip the pass lost (it ended first, and the next began with
  // a fresh countdown) is made again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!t.Continue() || !t.Step()) return false;
    unsigned long long& value = Slot(t.Registers(), countdown->slot);
    const std::uint32_t due = std::uint32_t(value);  // iterations until the comparison
    value ^= 0x80000000ull;
    std::uint32_t expected = std::uint32_t(value);
    if (!t.WriteRegisters()) return false;
    bool carried = true;
    for (std::uint64_t i = 0; carried && i <= std::uint64_t(due) + 1; ++i, --expected) {
      if (!t.Continue() || !t.Step()) return false;
      carried = std::uint32_t(Slot(t.Registers(), countdown->slot)) == expected - 1;
    }
    if (carried) {
      what = countdown->text + " reload=" + std::to_string(countdown->reload);
      return t.SetBreakpoints({});
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fault_injector PID address|divide|skip|hold float|int\n");
    return 64;
  }
  const pid_t pid = pid_t(std::atoi(argv[1]));
  const std::string action = argv[2], kind = argv[3];
  // Every worker of both kinds has started (two per processor the program may use), or,
  // once some have, a second has passed (a worker that faulted has ended).
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(pid, sizeof allowed, &allowed);
  const std::size_t expected = 2 * std::size_t(CPU_COUNT(&allowed));
  std::vector<Worker> workers;
  for (int tries = 0, seen = 0; tries < 1000 && seen < 100; ++tries) {
    workers = Workers(pid);
    if (workers.size() >= expected) break;
    if (!workers.empty()) ++seen;
    usleep(10000);
  }
  for (const Worker& w : workers) {
    Tracer t(pid, w.tid);
    if (!t.Stop()) continue;
    const char* found = KindOf(t, pid);
    if (!found || kind != found) continue;
    std::string what;
    if (action == "hold") {
      std::printf("processor=%d kind=%s\n", w.processor, found);
      std::fflush(stdout);
      return t.WaitForEnd() ? 0 : 1;
    }
    const bool done = action == "address"  ? Address(t, what)
                      : action == "divide" ? Divide(t, what)
                      : action == "skip"   ? Skip(t, what)
                                           : false;
    if (done) {
      t.Release();
      std::printf("processor=%d kind=%s instruction=%s\n", w.processor, found, what.c_str());
      return 0;
    }
  }
  std::fprintf(stderr, "fault_injector: no %s worker of process %d could be made to %s\n",
               kind.c_str(), int(pid), action.c_str());
  return 1;
}
