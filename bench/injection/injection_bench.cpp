// Detection power against faults in the processor's registers, on the real program: each run
// starts `Dravenkel --no-window --duration D`, flips one random bit of one register of one
// random running check worker with ptrace (a general register, an x87 register or the low
// half of an SSE register, the class taking turns), and sees how the run ends. A flip "could
// matter" when the worker reads the flipped bit before it overwrites it (general and SSE: the
// next instructions, stepped one by one, up to 20000, each by the bits its operands take;
// x87: the register holds a value). Such a flip is counted (exit status 1, the log's last
// line written), died (killed by a signal, or no last line), hung (not ended 8 s after its
// duration) or silent (exit 0).
//
//   injection_bench [--runs N] [--seed N] [--duration SECONDS] [--program PATH] [--data DIR]
//                   [--detail]
//
// --detail prints one line per run on standard error: the register and bit, where the worker
// was (FILE+OFFSET, for addr2line), the instruction that read or overwrote the flipped bit,
// and how the run ended.
// The program and the data files default to those beside the benchmark (build/bin/).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Tracer.h"

using namespace faultinject;
namespace fs = std::filesystem;

namespace {

enum Class { General, X87, Sse, Classes };
const char* const kClassNames[] = {"general", "x87", "SSE"};
enum Outcome { Counted, Died, Hung, Silent, Outcomes };

struct Tally {
  int flips = 0, live = 0;
  int outcome[Outcomes] = {};    // among the flips that could matter
  int anyDied = 0, anyHung = 0;  // among every flip
};

const char* const kOutcomeNames[] = {"counted", "died", "hung", "silent"};

const std::uint16_t kGeneral[] = {X86_REG_RAX, X86_REG_RBX, X86_REG_RCX, X86_REG_RDX,
                                  X86_REG_RSI, X86_REG_RDI, X86_REG_RBP, X86_REG_RSP,
                                  X86_REG_R8,  X86_REG_R9,  X86_REG_R10, X86_REG_R11,
                                  X86_REG_R12, X86_REG_R13, X86_REG_R14, X86_REG_R15};

const char* const kGeneralNames[] = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp",
                                     "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};

// Whether capstone register `r` is `target` or one of its parts.
bool Aliases(std::uint16_t r, std::uint16_t target) {
  const int slot = GeneralRegisterSlot(r);
  return slot >= 0 && slot == GeneralRegisterSlot(target);
}

// The bits of its 64-bit register that general register `r` names: all of them for rax to
// r15, the low 32, 16 or 8 for eax, ax, al and their kind (ah and the like: no alias here).
std::uint64_t Bits(std::uint16_t r) {
  static const std::uint16_t bits32[] = {X86_REG_EAX,  X86_REG_EBX,  X86_REG_ECX,  X86_REG_EDX,
                                         X86_REG_ESI,  X86_REG_EDI,  X86_REG_EBP,  X86_REG_ESP,
                                         X86_REG_R8D,  X86_REG_R9D,  X86_REG_R10D, X86_REG_R11D,
                                         X86_REG_R12D, X86_REG_R13D, X86_REG_R14D, X86_REG_R15D};
  static const std::uint16_t bits16[] = {X86_REG_AX,   X86_REG_BX,   X86_REG_CX,   X86_REG_DX,
                                         X86_REG_SI,   X86_REG_DI,   X86_REG_BP,   X86_REG_SP,
                                         X86_REG_R8W,  X86_REG_R9W,  X86_REG_R10W, X86_REG_R11W,
                                         X86_REG_R12W, X86_REG_R13W, X86_REG_R14W, X86_REG_R15W};
  static const std::uint16_t bits8[] = {X86_REG_AL,   X86_REG_BL,   X86_REG_CL,   X86_REG_DL,
                                        X86_REG_SIL,  X86_REG_DIL,  X86_REG_BPL,  X86_REG_SPL,
                                        X86_REG_R8B,  X86_REG_R9B,  X86_REG_R10B, X86_REG_R11B,
                                        X86_REG_R12B, X86_REG_R13B, X86_REG_R14B, X86_REG_R15B};
  for (std::uint16_t p : bits32)
    if (p == r) return 0xffffffffull;
  for (std::uint16_t p : bits16)
    if (p == r) return 0xffffull;
  for (std::uint16_t p : bits8)
    if (p == r) return 0xffull;
  return ~0ull;
}

// Whether the instruction only clears its register (xor eax, eax and the like): it names
// the register twice but does not depend on its value.
bool ClearsOnly(const Instruction& insn) {
  static const unsigned idioms[] = {X86_INS_XOR,   X86_INS_SUB,   X86_INS_PXOR,
                                    X86_INS_XORPS, X86_INS_XORPD, X86_INS_PSUBB,
                                    X86_INS_PSUBW, X86_INS_PSUBD, X86_INS_PSUBQ};
  return std::find(std::begin(idioms), std::end(idioms), insn.id) != std::end(idioms) &&
         insn.registerOperands.size() == 2 && insn.registerOperands[0] == insn.registerOperands[1];
}

// Whether a conditional move `insn` moves, by the flags in `eflags`: one that does not reads
// neither operand's value (it may still rewrite a 32-bit destination's upper half).
bool MovesNot(const Instruction& insn, unsigned long long eflags) {
  const bool cf = eflags & 0x1, pf = eflags & 0x4, zf = eflags & 0x40, sf = eflags & 0x80,
             of = eflags & 0x800;
  switch (insn.id) {
    case X86_INS_CMOVO:
      return !of;
    case X86_INS_CMOVNO:
      return of;
    case X86_INS_CMOVB:
      return !cf;
    case X86_INS_CMOVAE:
      return cf;
    case X86_INS_CMOVE:
      return !zf;
    case X86_INS_CMOVNE:
      return zf;
    case X86_INS_CMOVBE:
      return !(cf || zf);
    case X86_INS_CMOVA:
      return cf || zf;
    case X86_INS_CMOVS:
      return !sf;
    case X86_INS_CMOVNS:
      return sf;
    case X86_INS_CMOVP:
      return !pf;
    case X86_INS_CMOVNP:
      return pf;
    case X86_INS_CMOVL:
      return sf == of;
    case X86_INS_CMOVGE:
      return sf != of;
    case X86_INS_CMOVLE:
      return !(zf || sf != of);
    case X86_INS_CMOVG:
      return zf || sf != of;
    default:
      return false;
  }
}

// What became of a flipped register bit: the first instruction that read it (or overwrote
// it), and whether it was read.
struct Fate {
  bool read = true;
  std::string how;  // "read by INSN at PLACE", "overwritten by INSN at PLACE", or why not known
};

// Steps the stopped thread until it reads the flipped bit `bit` of `reg` (read) or overwrites
// it (not read). A general register's instruction reads or writes the bit only when its
// operand covers it (a 32-bit operand does not read bit 40 of its 64-bit register; a 32-bit
// write clears the upper half; lea eax, [rcx + 1] takes only rcx's low 32 bits); an
// instruction that only clears its register, or a conditional move that does not move,
// does not read it. A signal on the way (the flip faulted) is kept in `signal` and means
// the bit was read; a thread that ends holding it never read it.
Fate ReadBeforeWritten(Tracer& t, pid_t pid, Class kind, std::uint16_t reg, int bit, int& signal) {
  signal = 0;
  std::uint64_t operandBits = ~0ull;  // an address computed into a narrower register
  const auto covers = [&](std::uint16_t r) {
    if (kind != General) return r == reg;
    if (!Aliases(r, reg)) return false;
    return ((Bits(r) & operandBits) >> bit & 1) != 0;
  };
  const auto writesBit = [&](std::uint16_t r) {
    if (kind != General) return r == reg;
    // A 32-bit write clears bits 32 to 63 as well.
    return Aliases(r, reg) && (Bits(r) == 0xffffffffull || ((Bits(r) >> bit) & 1) != 0);
  };
  for (int i = 0; i < 20000; ++i) {
    const auto insn = t.Decode();
    if (!insn) return {true, "no instruction decoded"};
    const std::string where = insn->text + " at " + Place(pid, insn->address);
    operandBits = insn->id == X86_INS_LEA && !insn->registerOperands.empty()
                      ? Bits(insn->registerOperands[0])
                      : ~0ull;
    if (!ClearsOnly(*insn) && !MovesNot(*insn, t.Registers().eflags))
      for (std::uint16_t r : insn->reads)
        if (covers(r)) return {true, "read by " + where};
    for (std::uint16_t r : insn->writes)
      if (writesBit(r)) return {false, "overwritten by " + where};
    if (!t.Step(&signal)) {
      if (signal) return {true, "signal " + std::to_string(signal) + " at " + where};
      return {false, "the thread ended at " + where};
    }
  }
  return {true, "held for 20000 instructions"};  // still holding the flipped value
}

struct Options {
  int runs = 300;
  unsigned seed = 1;
  int duration = 1;
  std::string program, data;
  bool detail = false;  // one line per run on standard error
};

// Whether thread `tid` of `pid` is running or ready to run (not waiting: a worker still at its
// start gate, or one that has ended its run, computes nothing a processor could get wrong).
bool Running(pid_t pid, pid_t tid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t name = stat.rfind(')');
  return name != std::string::npos && stat.size() > name + 2 && stat[name + 2] == 'R';
}

// The check workers of `pid` that are running, looked for up to half a second.
std::vector<Worker> RunningWorkers(pid_t pid) {
  std::vector<Worker> running;
  for (int tries = 0; tries < 250 && running.empty(); ++tries) {
    if (tries) usleep(2000);
    for (const Worker& w : Workers(pid))
      if (Running(pid, w.tid)) running.push_back(w);
  }
  return running;
}

std::string Beside(const char* argv0, const char* name) {
  return (fs::path(argv0).parent_path() / name).string();
}

// One run; returns the outcome, and whether the flip could matter; `detail` says which
// register and bit, where the worker was, and what became of the flip.
Outcome Run(const Options& o, const fs::path& dir, std::mt19937& random, Class kind, bool& live,
            std::string& detail) {
  const fs::path log = dir / "bin" / "Dravenkel.log";
  fs::remove(log);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir((dir / "run").c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    const std::string duration = std::to_string(o.duration) + "s";
    const std::string exe = (dir / "bin" / "Dravenkel").string();
    execl(exe.c_str(), exe.c_str(), "--no-window", "--duration", duration.c_str(), nullptr);
    _exit(127);
  }
  const auto started = std::chrono::steady_clock::now();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  const std::size_t expected = 2 * std::size_t(CPU_COUNT(&allowed));
  std::vector<Worker> workers;
  for (int tries = 0; tries < 500 && (workers = Workers(pid)).size() < expected; ++tries)
    usleep(2000);
  // The flip comes at a random moment of the run's first 80 %.
  std::uniform_int_distribution<int> at(0, o.duration * 800);
  std::this_thread::sleep_until(started + std::chrono::milliseconds(100 + at(random)));
  // A running worker: one still waiting to start computes nothing a fault could strike.
  workers = RunningWorkers(pid);
  live = false;
  detail = "no running worker stopped";
  int signal = 0;
  if (!workers.empty()) {
    const Worker w =
        workers[std::uniform_int_distribution<std::size_t>(0, workers.size() - 1)(random)];
    Tracer t(pid, w.tid);
    if (t.Stop()) {
      const std::string at = "at " + Place(pid, t.Registers().rip) + ", ";
      if (kind == General) {
        const int index = std::uniform_int_distribution<int>(0, 15)(random);
        const int bit = std::uniform_int_distribution<int>(0, 63)(random);
        *GeneralRegister(t.Registers(), kGeneral[index]) ^= 1ull << bit;
        t.WriteRegisters();
        const Fate fate = ReadBeforeWritten(t, pid, kind, kGeneral[index], bit, signal);
        live = fate.read;
        detail =
            std::string(kGeneralNames[index]) + " bit " + std::to_string(bit) + " " + at + fate.how;
      } else {
        user_fpregs_struct fp{};
        t.ReadFloatRegisters(fp);
        if (kind == X87) {
          const int i = std::uniform_int_distribution<int>(0, 7)(random);
          const int bit = std::uniform_int_distribution<int>(0, 79)(random);
          auto* bytes = reinterpret_cast<std::uint8_t*>(fp.st_space) + 16 * i;
          bytes[bit / 8] ^= std::uint8_t(1u << (bit % 8));
          const int top = (fp.swd >> 11) & 7;
          live = (fp.ftw >> ((top + i) & 7)) & 1;  // the abridged tag: the register holds a value
          t.WriteFloatRegisters(fp);
          detail = "st" + std::to_string((i - top + 8) % 8) + " bit " + std::to_string(bit) + " " +
                   at + (live ? "holds a value" : "empty");
        } else {
          const int i = std::uniform_int_distribution<int>(0, 15)(random);
          const int bit = std::uniform_int_distribution<int>(0, 63)(random);
          auto* bytes = reinterpret_cast<std::uint8_t*>(fp.xmm_space) + 16 * i;
          bytes[bit / 8] ^= std::uint8_t(1u << (bit % 8));
          t.WriteFloatRegisters(fp);
          const Fate fate =
              ReadBeforeWritten(t, pid, kind, std::uint16_t(X86_REG_XMM0 + i), bit, signal);
          live = fate.read;
          detail = "xmm" + std::to_string(i) + " bit " + std::to_string(bit) + " " + at + fate.how;
        }
      }
      t.Release(signal);
    }
  }
  // The run's end: its duration, the stop's 5 s, and 3 s to spare.
  const auto deadline = started + std::chrono::seconds(o.duration + 8);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return Hung;
    }
    usleep(5000);
  }
  if (WIFSIGNALED(status)) {
    detail += ", signal " + std::to_string(WTERMSIG(status));
    return Died;
  }
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  if (last.rfind("Dravenkel Destroyed!", 0) != 0) return Died;
  const int code = WEXITSTATUS(status);
  detail += ", exit " + std::to_string(code);
  return code == 0 ? Silent : code == 1 ? Counted : Died;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.program = Beside(argv[0], "Dravenkel");
  o.data = fs::path(argv[0]).parent_path().string();
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--detail") {
      o.detail = true;
      continue;
    }
    if (i + 1 == argc) break;
    const std::string value = argv[++i];
    if (name == "--runs")
      o.runs = std::atoi(value.c_str());
    else if (name == "--seed")
      o.seed = unsigned(std::strtoul(value.c_str(), nullptr, 10));
    else if (name == "--duration")
      o.duration = std::max(1, std::atoi(value.c_str()));
    else if (name == "--program")
      o.program = value;
    else if (name == "--data")
      o.data = value;
  }
  char pattern[] = "/tmp/dravenkel-injection-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "home");
  fs::copy_file(o.program, dir / "bin" / "Dravenkel");
  fs::copy_file(fs::path(o.data) / "fF.dat", dir / "run" / "fF.dat");
  fs::copy_file(fs::path(o.data) / "fI.dat", dir / "run" / "fI.dat");
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "home").c_str(), 1);
  setenv("XDG_STATE_HOME", (dir / "home").c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");

  std::mt19937 random(o.seed);
  Tally tally[Classes];
  for (int run = 0; run < o.runs; ++run) {
    const Class kind = Class(run % Classes);
    bool live = false;
    std::string detail;
    const Outcome outcome = Run(o, dir, random, kind, live, detail);
    if (o.detail)
      std::fprintf(stderr, "%d %s %s %s: %s\n", run + 1, kClassNames[kind],
                   live ? "could matter" : "could not matter", kOutcomeNames[outcome],
                   detail.c_str());
    Tally& t = tally[kind];
    ++t.flips;
    if (outcome == Died) ++t.anyDied;
    if (outcome == Hung) ++t.anyHung;
    if (live) {
      ++t.live;
      ++t.outcome[outcome];
    }
  }
  fs::remove_all(dir);

  std::printf("%d runs, seed %u, --duration %ds, %s\n", o.runs, o.seed, o.duration,
              o.program.c_str());
  std::printf(
      "| register class | flips | could matter | counted | died | hung | silent | died, all flips "
      "| hung, all flips |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (int c = 0; c < Classes; ++c) {
    const Tally& t = tally[c];
    std::printf("| %s | %d | %d | %d (%.0f %%) | %d | %d | %d | %d | %d |\n", kClassNames[c],
                t.flips, t.live, t.outcome[Counted],
                t.live ? 100.0 * t.outcome[Counted] / t.live : 0.0, t.outcome[Died],
                t.outcome[Hung], t.outcome[Silent], t.anyDied, t.anyHung);
  }
  return 0;
}
