// What showing one frame costs the window: a synchronous Repaint of a paint box covering a
// 269-pixel-wide window (its OnPaint draws the frame bitmap), the 28 labels and 2 speed
// buttons painted over it, and the see-through shape rebuilt from the frame; against the
// 200 ms tick that shows one. The "tick_%" column is the share of the tick, in processor time.
// Runs offscreen (QT_QPA_PLATFORM=offscreen unless set), with the seam's test double.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ctime>

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/testing/TestOutside.h"

namespace {

using namespace vcl;

constexpr double kTickSeconds = 0.200;

template <class Work>
void MeasureAgainstTick(benchmark::State& state, Work&& work) {
  const std::clock_t start = std::clock();
  for (auto _ : state) work();
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  state.counters["tick_%"] =
      state.iterations() ? 100.0 * seconds / double(state.iterations()) / kTickSeconds : 0;
}

// A window laid out like the program's: a see-through border, labels in pairs, two buttons.
struct Window {
  explicit Window(int height) : form(new TForm(nullptr)) {
    form->SetBorderStyle(bsNone);
    form->SetTransparentColor(true);
    form->SetColor(clBlack);
    form->SetBounds(0, 0, 269, height);
    frame.SetSize(269, height);
    for (int y = 0; y < height; ++y)
      for (int x = 1; x + 1 < 269; ++x) {
        std::uint8_t* p = frame.ScanLine(y) + 3 * x;
        p[0] = std::uint8_t(40 + x % 50), p[1] = std::uint8_t(30 + y % 60), p[2] = 180;
      }
    pb = new TPaintBox(form);
    pb->SetBounds(0, 0, 269, height);
    pb->SetControlStyle(pb->ControlStyle() | csOpaque);
    pb->OnPaint = [this](TObject*) { pb->Canvas()->Draw(0, 0, &frame); };
    const char* texts[] = {"Processors: 2",
                           "FP Arithmetic Errors:",
                           "I Arithmetic Errors:",
                           "000",
                           "000",
                           "Dravenkel v.1.0",
                           "2026 Zemblux",
                           "https://zemblux.com",
                           "Autorun",
                           "Overheat!",
                           "About",
                           "Close",
                           "AutoShutdown",
                           "Processors: 2"};
    int top = 20;
    for (const char* text : texts) {
      for (TColor color : {ColorFromRGB(1, 1, 1), clRed}) {
        auto* label = new TLabel(form);
        label->SetTransparent(true);
        label->Font()->SetStyle(fsBold);
        label->Font()->SetHeight(-13);
        label->Font()->SetColor(color);
        label->SetCaption(text);
        label->SetLeft(color == clRed ? 30 : 32);
        label->SetTop(color == clRed ? top : top + 2);
      }
      top = (top + 12) % (height - 20);
    }
    for (const char* caption : {"__", "X"}) {
      auto* button = new TSpeedButton(form);
      button->SetFlat(true);
      button->SetCaption(caption);
      button->SetBounds(caption[0] == 'X' ? 223 : 194, 24, 23, 21);
    }
    Application->ProcessMessages();
  }
  ~Window() { form->Free(); }
  TForm* form;
  TPaintBox* pb;
  TBitmap frame;
};

void BM_RepaintFrame(benchmark::State& state) {
  TestOutside outside;
  Application->Initialize();
  Window window(int(state.range(0)));
  MeasureAgainstTick(state, [&] { window.pb->Repaint(); });
}
BENCHMARK(BM_RepaintFrame)->Arg(202)->Arg(352)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
