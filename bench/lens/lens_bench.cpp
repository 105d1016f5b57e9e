// One lens frame (refill from the skin, then compose over the desktop) against the 200 ms
// tick that renders it: the "tick_%" column is the share of the tick one frame takes, in
// processor time (the machine may be shared; wall time is shown beside it).
// Goal: at most 0.5 %.
#include <benchmark/benchmark.h>

#include <QImage>
#include <ctime>
#include <vector>

#include "ui/LensKernel.h"
#include "ui/Pictures.h"

namespace {

constexpr double kTickSeconds = 0.200;

struct Image24 {
  int width, height;
  std::vector<std::uint8_t> bytes;
  Image24(int w, int h) : width(w), height(h), bytes(3 * w * h) {}
  ui::Pixels24 View() {
    return {bytes.data(), width, height, 3 * static_cast<std::ptrdiff_t>(width)};
  }
};

Image24 Skin() {
  const auto& bmp = ui::SkinBmp();
  const QImage image = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP")
                           .convertToFormat(QImage::Format_RGB32);
  Image24 skin(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      std::uint8_t* q = &skin.bytes[3 * (y * image.width() + x)];
      q[0] = qBlue(p), q[1] = qGreen(p), q[2] = qRed(p);
    }
  return skin;
}

// A busy desktop: every byte different from its neighbours.
Image24 Desktop(int w, int h) {
  Image24 d(w, h);
  std::uint32_t s = 12345;
  for (auto& b : d.bytes) b = static_cast<std::uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
  return d;
}

// Runs `work` for the benchmark's iterations and reports the processor time of one run as a
// percentage of the tick.
template <class Work>
void MeasureAgainstTick(benchmark::State& state, Work&& work) {
  const std::clock_t start = std::clock();
  for (auto _ : state) work();
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  state.counters["tick_%"] =
      state.iterations() ? 100.0 * seconds / static_cast<double>(state.iterations()) / kTickSeconds
                         : 0;
}

// state.range(0): the frame's height, 202 at rest, 352 with the about panel open.
void BM_LensFrame(benchmark::State& state) {
  Image24 skin = Skin();
  Image24 frame(269, static_cast<int>(state.range(0)));
  Image24 screen = Desktop(1024, 768);
  const ui::LensWindow window{377, 283, frame.width, frame.height};
  ui::LensRandom random;
  MeasureAgainstTick(state, [&] {
    ui::RenderLensFrame(skin.View(), frame.View(), screen.View(), window, random);
    benchmark::DoNotOptimize(frame.bytes.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_LensFrame)->Arg(202)->Arg(352)->Unit(benchmark::kMicrosecond);

// The refill alone.
void BM_StretchSkin(benchmark::State& state) {
  Image24 skin = Skin();
  Image24 frame(269, static_cast<int>(state.range(0)));
  MeasureAgainstTick(state, [&] {
    ui::StretchSkin(skin.View(), frame.View());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_StretchSkin)->Arg(202)->Arg(352)->Unit(benchmark::kMicrosecond);

// The noise source alone: three draws a visible pixel, about 52,000 pixels a frame at rest.
void BM_LensRandom(benchmark::State& state) {
  ui::LensRandom random;
  int sum = 0;
  MeasureAgainstTick(state, [&] {
    for (int i = 0; i < 3 * 52172; ++i) sum += random();
    benchmark::DoNotOptimize(sum);
  });
}
BENCHMARK(BM_LensRandom)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
