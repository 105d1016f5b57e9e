// The error monitor (one tick of Timer1) and the automatic shutdown request.
#include <atomic>
#include <cstdint>

#include "app/ScopeExit.h"
#include "app/Unit1.h"
#include "engine/Unit3.h"
#include "engine/Unit4.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// Counts and totals are 32-bit and wrap around like the workers' counters.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

}  // namespace

void TForm1::Timer1Timer(TObject*) {
  Timer1->SetEnabled(false);
  // On again at the end, also when a step fails part-way: monitoring never stops silently.
  ScopeExit timerOn([this] { Timer1->SetEnabled(true); });
  RenderLens();

  // One kind's workers in ascending processor order: a line (and, when armed, a shutdown
  // request) for each one whose count changed. Each counter is read once: that one value is
  // compared, stored and added up, so no increment reaches the stored counts without having
  // been compared. Returns the kind's total.
  auto poll = [this](auto* const* workers, std::int32_t* lastErrors, const std::string& text) {
    std::int32_t total = 0;
    for (std::uint32_t i = 0; i < ProcessorCount; ++i) {
      if (!workers[i]) continue;
      const std::int32_t errors = workers[i]->Errors.load(std::memory_order_relaxed);
      if (errors != lastErrors[i]) {
        WriteLog(text + IntToStr(i));
        if (lb10->Tag() != 0) ShutdownSystem();
      }
      lastErrors[i] = errors;
      total = WrappingAdd(total, errors);
    }
    return total;
  };
  const std::int32_t floatTotal =
      poll(FloatWorkers, LastFloatErrors, "Floating Point Error, Processor #");
  const std::int32_t intTotal =
      poll(IntWorkers, LastIntErrors, "Integer Operaions Error, Processor #");

  Label4->SetCaption(IntToStr(floatTotal));
  Label8->SetCaption(IntToStr(floatTotal));
  Label5->SetCaption(IntToStr(intTotal));
  Label10->SetCaption(IntToStr(intTotal));

  const std::int32_t total = WrappingAdd(floatTotal, intTotal);
  if (total != LastErrorTotal) outside().MessageBeep(MB_ICONWARNING);
  LastErrorTotal = total;
}

void TForm1::ShutdownSystem() {
  // Windows first enables the shutdown privilege in the process token. Linux has no such
  // step: the system's policy (polkit) decides whether this user may power off, so the
  // request goes straight out. No result is examined; a refused request is silent.
  outside().RequestShutdown("Dravenkel found error in CPU/FPU! System will be shutdown.");
}
