// Reading the screen beneath the window (269 x 202) against the 200 ms tick, on a real X
// server: run it under xvfb-run (it does nothing useful elsewhere). Desktops of a few and of
// many top-level windows under ours; "tick_%" is wall time, since much of a capture's
// work happens in the X server.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vcl/qt/X11Capture.h"

namespace {

constexpr double kTickSeconds = 0.200;
constexpr int kLeft = 377, kTop = 283, kWidth = 269, kHeight = 202;

// Top-level windows of another client, staggered over the capture's rectangle; the last one
// made stands for our own window.
class Desktop {
 public:
  explicit Desktop(int windows) : m_connection(xcb_connect(nullptr, nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    for (int i = 0; i <= windows; ++i) {
      const xcb_window_t id = xcb_generate_id(m_connection);
      const std::uint32_t values[] = {0x102030u * static_cast<std::uint32_t>(i + 1), 1};
      const bool ours = i == windows;
      xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, screen->root,
                        ours ? kLeft : kLeft - 150 + (i * 37) % 300,
                        ours ? kTop : kTop - 100 + (i * 53) % 200, ours ? kWidth : 320,
                        ours ? kHeight : 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
      xcb_map_window(m_connection, id);
      m_own = id;
    }
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }
  ~Desktop() { xcb_disconnect(m_connection); }
  std::uintptr_t Own() const { return m_own; }

 private:
  xcb_connection_t* m_connection;
  xcb_window_t m_own = 0;
};

// state.range(0): top-level windows beneath ours.
void BM_CaptureBeneath(benchmark::State& state) {
  Desktop desktop(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> screen(3 * 1024 * 768);
  std::uint8_t* dest = screen.data() + 3 * (kTop * 1024 + kLeft);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!vcl::CaptureBeneathX11(desktop.Own(), kLeft, kTop, kWidth, kHeight, dest, 3 * 1024)) {
      state.SkipWithError("the screen cannot be read: run under xvfb-run");
      break;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  state.counters["tick_%"] =
      state.iterations()
          ? 100.0 * took.count() / static_cast<double>(state.iterations()) / kTickSeconds
          : 0;
}
BENCHMARK(BM_CaptureBeneath)
    ->Arg(0)
    ->Arg(3)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
