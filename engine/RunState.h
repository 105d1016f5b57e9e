#pragma once
// The check engine's part of the run state: the processor count, the reference headers and
// tables of both kinds, the two worker arrays and the counts the monitor saw last. Every
// field starts at zero (null pointers, empty slots). User-interface thread only.
//
// The main window inherits it (class TForm1 : public TForm, public TRunState): StartWorkers
// and StopWorkers serve it as they are; its own LoadReferenceData() hides the ones here and
// calls TRunState::LoadReferenceData(hooks) with the window's reactions.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class fCheck;
class iCheck;
class TCheckThread;

// Capacity of each per-processor array.
constexpr unsigned MaxProcessors = 128;

// The two kinds of check, in the order the pool starts them and the monitor reads them.
enum TCheckKind : unsigned { FloatCheck, IntCheck };
constexpr TCheckKind CheckKinds[] = {FloatCheck, IntCheck};
constexpr unsigned CheckKindCount = sizeof CheckKinds / sizeof CheckKinds[0];

// What LoadReferenceData reports; any hook may be left empty. `file` is the file's name as
// it was found: the bare name in the current directory, else with its directory.
struct TLoadHooks {
  // A valid file's table could not be allocated (the application tells the user and ends).
  // The header's iterations stay 0, so no worker of that kind compares against the absent
  // table.
  std::function<void(const std::string& file)> AllocationFailed;
  // No file of this name could be opened in any of the places searched (`file` is the bare
  // name).
  std::function<void(const std::string& file)> NotFound;
  // A file was found but cannot be trusted (`reason` says why) and is treated as missing:
  // nothing of it is kept and nothing is allocated. When empty, NotFound is called instead,
  // so a refused file is never passed over in silence.
  std::function<void(const std::string& file, const std::string& reason)> Refused;
  // A file was loaded that carries no checksum (see ReferenceFile.h): its table could not be
  // verified, only its header and first pair. Called once per such file.
  std::function<void(const std::string& file)> Unverified;
};

// What WaitForWorkers reports and how it waits; either may be left empty.
struct TStopWait {
  // A worker still running when the wait ended: `counted` when the allowance had passed (it
  // did not stop: one error on its processor), false when `Pause` cut the wait short (it had
  // not stopped yet: nothing shows it would not have in its time, so no error).
  std::function<void(TCheckKind kind, std::uint32_t processor, bool counted)> NotStopped;
  // Waits up to `milliseconds` between two looks at the workers (instead of sleeping); true
  // ends the wait at once (the user asked again to end).
  std::function<bool(int milliseconds)> Pause;
};

// The log line that the program writes for a file loaded without a checksum.
inline std::string UnverifiedLine(const std::string& file) {
  return "Reference data has no checksum, its table is not verified: " + file;
}

struct TRunState {
  std::uint32_t ProcessorCount = 0;
  double* FloatReference = nullptr;      // owned; never freed while workers may run
  std::int32_t* IntReference = nullptr;  // owned; likewise
  std::uint32_t FloatIterations = 0;
  std::uint32_t IntIterations = 0;
  std::uint32_t FloatStride = 0;
  std::uint32_t IntStride = 0;
  double FloatSeedA = 0;
  double FloatSeedB = 0;
  std::int32_t IntSeedA = 0;
  std::int32_t IntSeedB = 0;
  // Whether the loaded table's checksum was verified (false: no table, or a file without a
  // checksum).
  bool FloatVerified = false;
  bool IntVerified = false;
  fCheck* FloatWorkers[MaxProcessors] = {};  // owned; slot k pinned to processor k
  iCheck* IntWorkers[MaxProcessors] = {};
  std::int32_t LastFloatErrors[MaxProcessors] = {};
  std::int32_t LastIntErrors[MaxProcessors] = {};
  // Whether slot k's worker of a kind did not stop and was left running (WaitForWorkers).
  bool Abandoned[CheckKindCount][MaxProcessors] = {};

  // The slots the workers occupy: ProcessorCount, at most MaxProcessors.
  std::uint32_t Slots() const {
    return ProcessorCount < MaxProcessors ? ProcessorCount : MaxProcessors;
  }
  // The worker of `kind` in `slot` (below MaxProcessors); null for an empty slot.
  TCheckThread* Worker(TCheckKind kind, std::uint32_t slot) const;
  // The counts the monitor saw last for the workers of `kind`, one per slot.
  std::int32_t* LastErrors(TCheckKind kind) {
    return kind == FloatCheck ? LastFloatErrors : LastIntErrors;
  }
  // Calls fn(kind, slot, worker) for every worker: kind by kind in CheckKinds order, each
  // in ascending slot order, empty slots skipped.
  template <class Fn>
  void ForEachWorker(Fn fn) const {
    for (TCheckKind kind : CheckKinds)
      for (std::uint32_t k = 0; k < Slots(); ++k)
        if (TCheckThread* w = Worker(kind, k)) fn(kind, k, *w);
  }

  // Reads fF.dat, then fI.dat, into the headers and tables. Each is looked for by its bare
  // name in the current directory, then beside the executable, then in the installed data
  // directory (ReferenceDirectories). A missing file leaves its kind as it was; a file that
  // cannot be trusted (FileFault: short, stride 0, bad seeds, a first pair its seeds do not
  // give, ...) is refused like a missing file, before anything is allocated, and so is a file
  // whose checksum does not match its contents: nothing of a refused file is kept. A table
  // that cannot be allocated leaves its kind without a table and with 0 iterations. Bytes
  // after the table are ignored, but for a checksum trailer. Call before StartWorkers.
  void LoadReferenceData(const TLoadHooks& hooks);
  // The same, searching `directories` in order ("" is the current directory; others end
  // with '/').
  void LoadReferenceData(const TLoadHooks& hooks, const std::vector<std::string>& directories);

  // Creates, parameterises, lowers to below-normal priority, pins and resumes one fCheck per
  // processor (slots 0 to ProcessorCount - 1, at most MaxProcessors), every one of them
  // before the first iCheck, then the same for the iChecks. Slot k is pinned to the k-th
  // processor the process may use: by the mask 1 << k, and by index from slot 32 on, where
  // a 32-bit mask runs out. Throws vcl::Exception when a thread cannot be created; the
  // slots from there on stay empty.
  void StartWorkers();

  // Asks every worker of both kinds to stop; a worker that never ran skips its run.
  void TerminateWorkers();
  // Waits, after TerminateWorkers, until every worker has finished (or its thread has ended
  // without finishing, after a fault or without ever running; an empty slot counts as
  // finished), or StopAllowance has passed, or `wait.Pause` ends the wait. A worker still
  // running after the allowance did not stop: it counts one error on its processor. One
  // still running when the wait was cut short counts none. Either way `wait.NotStopped` is
  // called for it and it is left to run: never freed, since its thread may still touch it
  // and the tables, which then stay to the process's end. Returns how many were left.
  std::uint32_t WaitForWorkers(const TStopWait& wait = {});
  // Frees the workers that ended and empties every slot. After WaitForWorkers.
  void FreeWorkers();
  // TerminateWorkers, WaitForWorkers and FreeWorkers.
  void StopWorkers();
  // How long WaitForWorkers waits: a healthy worker sees a stop within one iteration once it
  // runs, so what it may wait for is a processor. The workers run below normal priority; on
  // Windows a ready thread starved by busier ones is raised by the system after about 4 s, on
  // Linux every runnable thread runs within the scheduler's period (a fraction of a second).
  // So 5 s, plus four times the longest pass any worker has taken in this run (measured on
  // the clock, so a loaded machine's slowness counts).
  std::chrono::milliseconds StopAllowance() const;
  // Workers that did not stop and were left running (see WaitForWorkers).
  std::uint32_t AbandonedWorkers = 0;

  // Frees both tables and clears their pointers. Only once no worker can read them: the
  // program itself never calls it (the tables end with the process); tests and tools do.
  // Does nothing while a worker that did not stop is left running.
  void FreeReferenceData();
};

// Where LoadReferenceData looks, in order: the current directory (""), the executable's
// directory, the installed data directory.
std::vector<std::string> ReferenceDirectories();
