// RenderLens on the window: what it reads, what it composes and shows, when it runs, and
// what it does when it cannot read the screen, is called again or fails part-way.
#include <gtest/gtest.h>

#include "tests/look/WindowFixture.h"
#include "ui/LensKernel.h"
#include "ui/LensNoise.h"

namespace {

using looktest::Pixels;
using vcl::TBitmap;

ui::Pixels24 View(TBitmap& b) {
  return {b.ScanLine(0), b.Width(), b.Height(), b.Stride()};
}

// A desktop where every pixel differs from its neighbours.
vcl::TColor Busy(int x, int y) {
  return vcl::ColorFromRGB((x * 7 + y * 3) & 255, (x * 5 + y * 11) & 255, (x ^ y) & 255);
}

class LensTest : public looktest::WindowTest {
 protected:
  // What a rendering of the window should give, from the kernel alone: the skin stretched
  // over a frame of the window's size, composed over the desktop captured at the window's
  // rectangle, with the noise of a generator seeded `seed`. Returns the frame; `screen`
  // gets the capture with the noise written back.
  std::vector<std::uint8_t> Expected(TForm1& f, std::uint64_t seed, TBitmap& screen) {
    screen.SetSize(f.ScreenBitmap->Width(), f.ScreenBitmap->Height());
    for (int y = f.Top(); y < f.Top() + f.Height(); ++y)
      for (int x = f.Left(); x < f.Left() + f.Width(); ++x)
        desktop().Paint(screen.ScanLine(y) + 3 * x, x, y);
    TBitmap frame;
    frame.SetSize(f.Width(), f.Height());
    ui::LensRandom random(seed);
    ui::RenderLensFrame(View(*f.im->Picture()->Bitmap()), View(frame), View(screen),
                        {f.Left(), f.Top(), f.Width(), f.Height()}, random);
    return Pixels(frame);
  }
};

// The window at the worked example's place and at both heights: the frame and the noised
// capture are exactly the kernel's, the capture covers the window's rectangle, and the
// frame is shown at once with exactly the skin's see-through pixels.
TEST_F(LensTest, ARenderingIsTheKernelOverTheScreenBeneathTheWindow) {
  TForm1& f = Start();
  vcl::FormDriver drive(f);
  desktop().pattern = Busy;
  vcl::MoveWindow(f.Handle(), 100, 50, f.Width(), f.Height(), false);
  for (bool about : {false, true}) {
    if (about) f.lb5Click(f.lb5);
    ui::LensNoise() = ui::LensRandom(42);
    const int shown = drive.FramesPresented();
    f.RenderLens();

    TBitmap screen;
    EXPECT_EQ(Pixels(*f.FrameBitmap), Expected(f, 42, screen)) << "about " << about;
    for (int y = 50; y < 50 + f.Height(); ++y)
      ASSERT_TRUE(std::equal(screen.ScanLine(y) + 300, screen.ScanLine(y) + 3 * 369,
                             f.ScreenBitmap->ScanLine(y) + 300))
          << "row " << y;
    EXPECT_EQ(Captures().back(), about ? "100,50,269,352" : "100,50,269,202");
    EXPECT_EQ(drive.FramesPresented(), shown + 1);
    // The skin's 2166 see-through pixels; at 352 rows its stretched border holds more.
    if (!about) {
      EXPECT_EQ(drive.SeeThroughPixels(), 2166);
    }
  }
}

TEST_F(LensTest, WhereTheScreenCannotBeReadTheLensShowsTheBareSkin) {
  TForm1& f = Start();
  vcl::FormDriver drive(f);
  desktop().captureWorks = false;
  for (bool about : {false, true}) {
    if (about) f.lb5Click(f.lb5);
    f.RenderLens();
    TBitmap skin;
    skin.SetSize(f.Width(), f.Height());
    ui::StretchSkin(View(*f.im->Picture()->Bitmap()), View(skin));
    EXPECT_EQ(Pixels(*f.FrameBitmap), Pixels(skin)) << "about " << about;
  }
  EXPECT_GT(drive.SeeThroughPixels(), 0);
}

TEST_F(LensTest, ACallWhileRenderingChangesNothingAndAFailedRenderingFreesTheLens) {
  TForm1& f = Start();
  vcl::FormDriver drive(f);
  const auto frame = Pixels(*f.FrameBitmap);
  const std::size_t captures = Captures().size();
  const int shown = drive.FramesPresented();
  LensBusy = true;
  desktop().pattern = Busy;
  f.RenderLens();
  LensBusy = false;
  EXPECT_EQ(Pixels(*f.FrameBitmap), frame);
  EXPECT_EQ(Captures().size(), captures);
  EXPECT_EQ(drive.FramesPresented(), shown);

  // A failure inside a tick is reported by the error box; the next tick renders again.
  desktop().captureThrows = true;
  drive.Tick(*f.Timer1);
  EXPECT_FALSE(LensBusy);
  EXPECT_EQ(desktop().Texts("ErrorBox"),
            std::vector<std::string>{"Dravenkel|the screen went away"});
  desktop().captureThrows = false;
  drive.Tick(*f.Timer1);
  EXPECT_NE(Pixels(*f.FrameBitmap), frame);
}

// Every caller renders: the first show (at the design place, before the centring), the
// activation of the window and of the application, every tick, every step of a drag and
// its release. The custom alignment is never raised (no control aligns that way).
TEST_F(LensTest, ShowActivationTicksAndDragsRender) {
  TForm1& f = Create();
  QuietWorkers();
  vcl::FormDriver drive(f);
  f.Show();
  ASSERT_EQ(Captures(), std::vector<std::string>{"0,0,269,202"});
  EXPECT_EQ(f.Left(), 377);
  EXPECT_EQ(f.Top(), 283);
  struct Step {
    const char* what;
    std::function<void()> act;
    int renders;
  };
  const Step steps[] = {
      {"window activated", [&] { drive.Activate(); }, 1},
      {"application activated", [&] { drive.ActivateApplication(); }, 1},
      {"tick", [&] { drive.Tick(*f.Timer1); }, 1},
      {"drag",
       [&] {
         drive.MouseDown(20, 190);
         drive.MouseMove(30, 195);
         drive.MouseMove(40, 200);
         drive.MouseUp(40, 200);
       },
       3},
      {"move without a drag", [&] { drive.MouseMove(50, 190); }, 0},
  };
  for (const Step& s : steps) {
    const std::size_t before = Captures().size();
    s.act();
    EXPECT_EQ(Captures().size() - before, std::size_t(s.renders)) << s.what;
  }
  EXPECT_EQ(Captures().back(), "407,298,269,202");
}

// pbPaint shows the frame unscaled at the window's origin, the labels drawn over it.
TEST_F(LensTest, ThePaintBoxShowsTheFrameUnderTheLabels) {
  TForm1& f = Start();
  vcl::FormDriver drive(f);
  desktop().pattern = Busy;
  f.RenderLens();
  const TBitmap& shown = drive.Frame();
  for (auto [x, y] : {std::pair{5, 190}, std::pair{134, 101}, std::pair{250, 60}})
    EXPECT_TRUE(std::equal(f.FrameBitmap->ScanLine(y) + 3 * x,
                           f.FrameBitmap->ScanLine(y) + 3 * x + 3, shown.ScanLine(y) + 3 * x))
        << x << "," << y;
  // The face of "Close" is drawn in red over the lens.
  int red = 0;
  for (int y = 150; y < 166; ++y)
    for (int x = 141; x < 175; ++x) {
      const std::uint8_t* p = shown.ScanLine(y) + 3 * x;
      const std::uint8_t* q = f.FrameBitmap->ScanLine(y) + 3 * x;
      red += !std::equal(p, p + 3, q) && p[2] > 200 && p[1] < 60 && p[0] < 60;
    }
  EXPECT_GT(red, 20);
}

}  // namespace
