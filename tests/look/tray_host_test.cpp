// The tray icon in a real X11 system tray: run in a virtual X server without a tray host and
// with a private session bus; the test starts trayer itself, so it sees the desktop both
// without a notification area and with one, and clicks the icon with xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "vcl/Forms.h"
#include "vcl/TrayIcon.h"
#include "vcl/testing/TrayDriver.h"

extern char** environ;

namespace {

// Lets the event loop run until `done` holds or about `ms` milliseconds have passed.
bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    vcl::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A tray host of our own for the test's lifetime.
class TrayHost {
 public:
  void Start() {
    const char* argv[] = {"trayer",  "--edge",   "top", "--align",       "right", "--widthtype",
                          "request", "--height", "24",  "--transparent", "false", nullptr};
    ASSERT_EQ(posix_spawnp(&m_pid, "trayer", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
  }
  ~TrayHost() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }

 private:
  pid_t m_pid = 0;
};

void Xdotool(const std::string& args) {
  ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
}

TEST(TrayHost, TheIconWaitsForATrayThenTakesOnlyLeftClicks) {
  vcl::Application->Initialize();  // the desktop's own seam
  ASSERT_FALSE(vcl::outside().SystemTrayAvailable())
      << "run me on a display of my own, without a tray, and a private session bus";

  vcl::TTrayIcon ti(nullptr);
  vcl::TrayDriver tray(ti);
  vcl::TBitmap emblem;
  emblem.SetSize(16, 16);
  emblem.Canvas()->Brush()->SetColor(vcl::clRed);
  emblem.Canvas()->FillRect(vcl::Rect(2, 2, 14, 14));
  ti.Icon()->LoadFromBitmap(emblem, vcl::clBlack);
  ti.SetHint("Dravenkel 1.0");
  int clicks = 0;
  ti.OnClick = [&](vcl::TObject*) { ++clicks; };
  ti.SetVisible(true);
  RunUntil([] { return false; }, 200);
  EXPECT_TRUE(tray.ScreenRect().IsEmpty()) << "no notification area, nowhere shown";

  TrayHost host;
  host.Start();
  ASSERT_TRUE(RunUntil([&] { return !tray.ScreenRect().IsEmpty(); }))
      << "the icon appears once a tray starts";
  EXPECT_TRUE(vcl::outside().SystemTrayAvailable());

  // The tray embeds and places the icon in steps: click once it has kept its place a while
  // and answers a click.
  vcl::TRect r;
  ASSERT_TRUE(RunUntil([&] {
    const vcl::TRect before = tray.ScreenRect();
    RunUntil([] { return false; }, 300);
    r = tray.ScreenRect();
    return r == before;
  }));
  Xdotool("mousemove " + std::to_string(r.Left + r.Width() / 2) + " " +
          std::to_string(r.Top + r.Height() / 2));
  ASSERT_TRUE(RunUntil([&] {
    Xdotool("click 1");
    return RunUntil([&] { return clicks > 0; }, 300);
  })) << "the embedded icon never answered a click";
  // Clicks closer together than the double-click time would make one double click.
  const auto apart = [] { RunUntil([] { return false; }, 700); };
  apart();
  struct Case {
    const char* xdotool;
    int clicks;
  };
  const Case cases[] = {
      {"click 1", 1}, {"click 3", 0}, {"click 2", 0}, {"click --repeat 2 --delay 80 1", 1}};
  for (const Case& c : cases) {
    clicks = 0;
    Xdotool(c.xdotool);
    apart();
    EXPECT_EQ(clicks, c.clicks) << c.xdotool;
  }
}

}  // namespace
