// Detection power against faults in the processor's registers, on the real program: each run
// starts `Dravenkel --no-window --duration D`, flips one random bit of one register of one
// random check worker with ptrace (a general register, an x87 register or the low half of an
// SSE register, the class taking turns), and sees how the run ends. A flip "could matter" when
// the worker reads the register before it overwrites it (general and SSE: the next
// instructions, stepped one by one, up to 20000; x87: the register holds a value). Such a flip
// is counted (exit status 1, the log's last line written), died (killed by a signal, or no
// last line), hung (not ended 8 s after its duration) or silent (exit 0).
//
//   injection_bench [--runs N] [--seed N] [--duration SECONDS] [--program PATH] [--data DIR]
//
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

const std::uint16_t kGeneral[] = {X86_REG_RAX, X86_REG_RBX, X86_REG_RCX, X86_REG_RDX,
                                  X86_REG_RSI, X86_REG_RDI, X86_REG_RBP, X86_REG_RSP,
                                  X86_REG_R8,  X86_REG_R9,  X86_REG_R10, X86_REG_R11,
                                  X86_REG_R12, X86_REG_R13, X86_REG_R14, X86_REG_R15};

// Whether capstone register `r` is `target` or one of its parts.
bool Aliases(std::uint16_t r, std::uint16_t target) {
  user_regs_struct probe{};
  unsigned long long* a = GeneralRegister(probe, r);
  return a && a == GeneralRegister(probe, target);
}

// Whether a write of general register `r` replaces all 64 bits (its 64- or 32-bit form).
bool Whole(std::uint16_t r) {
  static const std::uint16_t partial[] = {
      X86_REG_AX,   X86_REG_BX,   X86_REG_CX,   X86_REG_DX,   X86_REG_SI,   X86_REG_DI,
      X86_REG_BP,   X86_REG_SP,   X86_REG_AL,   X86_REG_BL,   X86_REG_CL,   X86_REG_DL,
      X86_REG_SIL,  X86_REG_DIL,  X86_REG_BPL,  X86_REG_SPL,  X86_REG_AH,   X86_REG_BH,
      X86_REG_CH,   X86_REG_DH,   X86_REG_R8W,  X86_REG_R9W,  X86_REG_R10W, X86_REG_R11W,
      X86_REG_R12W, X86_REG_R13W, X86_REG_R14W, X86_REG_R15W, X86_REG_R8B,  X86_REG_R9B,
      X86_REG_R10B, X86_REG_R11B, X86_REG_R12B, X86_REG_R13B, X86_REG_R14B, X86_REG_R15B};
  for (std::uint16_t p : partial)
    if (p == r) return false;
  return true;
}

// Steps the stopped thread until it reads `reg` (true) or overwrites it (false); a signal on
// the way (the flip faulted) is kept in `signal` and means the register was read.
bool ReadBeforeWritten(Tracer& t, Class kind, std::uint16_t reg, int& signal) {
  signal = 0;
  for (int i = 0; i < 20000; ++i) {
    const auto insn = t.Decode();
    if (!insn) return true;
    for (std::uint16_t r : insn->reads)
      if (kind == General ? Aliases(r, reg) : r == reg) return true;
    for (std::uint16_t r : insn->writes)
      if (kind == General ? Aliases(r, reg) && Whole(r) : r == reg) return false;
    if (!t.Step(&signal)) return true;
  }
  return true;  // still holding the flipped value
}

struct Options {
  int runs = 300;
  unsigned seed = 1;
  int duration = 1;
  std::string program, data;
};

std::string Beside(const char* argv0, const char* name) {
  return (fs::path(argv0).parent_path() / name).string();
}

// One run; returns the outcome, and whether the flip could matter.
Outcome Run(const Options& o, const fs::path& dir, std::mt19937& random, Class kind, bool& live) {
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
  workers = Workers(pid);
  live = false;
  int signal = 0;
  if (!workers.empty()) {
    const Worker w =
        workers[std::uniform_int_distribution<std::size_t>(0, workers.size() - 1)(random)];
    Tracer t(pid, w.tid);
    if (t.Stop()) {
      if (kind == General) {
        const std::uint16_t reg = kGeneral[std::uniform_int_distribution<int>(0, 15)(random)];
        *GeneralRegister(t.Registers(), reg) ^=
            1ull << std::uniform_int_distribution<int>(0, 63)(random);
        t.WriteRegisters();
        live = ReadBeforeWritten(t, kind, reg, signal);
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
        } else {
          const int i = std::uniform_int_distribution<int>(0, 15)(random);
          const int bit = std::uniform_int_distribution<int>(0, 63)(random);
          auto* bytes = reinterpret_cast<std::uint8_t*>(fp.xmm_space) + 16 * i;
          bytes[bit / 8] ^= std::uint8_t(1u << (bit % 8));
          t.WriteFloatRegisters(fp);
          live = ReadBeforeWritten(t, kind, std::uint16_t(X86_REG_XMM0 + i), signal);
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
  if (WIFSIGNALED(status)) return Died;
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  if (last.rfind("Dravenkel Destroyed!", 0) != 0) return Died;
  const int code = WEXITSTATUS(status);
  return code == 0 ? Silent : code == 1 ? Counted : Died;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.program = Beside(argv[0], "Dravenkel");
  o.data = fs::path(argv[0]).parent_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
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
    const Outcome outcome = Run(o, dir, random, kind, live);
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
