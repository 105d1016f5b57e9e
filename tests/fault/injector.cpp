// Makes one check worker of a running Dravenkel fault as a processor that computes wrongly
// would make it: the fault tests' injector (never part of the program).
//
//   fault_injector PID address|divide|hold float|int
//
// address: the worker's next memory access through a general register goes to an invalid
//          (non-canonical) address; divide: its next idiv by a register divides by zero;
// hold:    the worker is stopped and kept stopped until the program ends (it misses its stop).
// Prints "processor=N kind=K" (the processor the worker is pinned to) once it has done so;
// exit status 0 on success, 1 when no worker of that kind could be made to.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tracer.h"

using namespace faultinject;

namespace {

// Steps until the worker shows its kind: an idiv (integer) or an x87 instruction (float).
const char* KindOf(Tracer& t) {
  for (int i = 0; i < 200000; ++i) {
    const auto insn = t.Decode();
    if (insn && insn->id == X86_INS_IDIV) return "int";
    if (insn && insn->x87) return "float";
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fault_injector PID address|divide|hold float|int\n");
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
    const char* found = KindOf(t);
    if (!found || kind != found) continue;
    std::string what;
    if (action == "hold") {
      std::printf("processor=%d kind=%s\n", w.processor, found);
      std::fflush(stdout);
      return t.WaitForEnd() ? 0 : 1;
    }
    if (action == "address" ? Address(t, what) : action == "divide" ? Divide(t, what) : false) {
      t.Release();
      std::printf("processor=%d kind=%s instruction=%s\n", w.processor, found, what.c_str());
      return 0;
    }
  }
  std::fprintf(stderr, "fault_injector: no %s worker of process %d could be made to %s\n",
               kind.c_str(), int(pid), action.c_str());
  return 1;
}
