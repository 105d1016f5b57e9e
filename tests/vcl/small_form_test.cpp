// A small form built from the library's classes (a paint box, two overlapping labels, a
// timer) run by Application->Run: offscreen, and under Xvfb where the X server is asked what
// it really shows (QT_QPA_PLATFORM=xcb).
#include <cstdlib>
#include <string>

#include "tests/vcl/GuiTest.h"
#include "tests/vcl/XWindowProbe.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;

// The low byte of a TColor is red: 0x28 is 40, 0x3C is green 60 and 0xC8 is blue 200.
constexpr TColor kPanel = 0xC83C28;  // RGB(40, 60, 200)
constexpr int kWidth = 200, kHeight = 120;
const TRect kPanelRect = Rect(8, 8, 192, 112);

class TSmallForm;
TSmallForm* SmallForm = nullptr;

// The timer drives the scenario: each tick repaints the box, then hands the tick's number to step,
// so a test's checks run inside Application->Run.
class TSmallForm : public TForm {
 public:
  explicit TSmallForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetAlphaBlend(true);
    SetAlphaBlendValue(200);
    SetTransparentColor(true);
    SetColor(clBlack);
    SetBounds(0, 0, kWidth, kHeight);
    pb = new TPaintBox(this);
    pb->SetBounds(0, 0, kWidth, kHeight);
    pb->SetControlStyle(pb->ControlStyle() | csOpaque);
    pb->OnPaint = Closure(this, &TSmallForm::pbPaint);
    pb->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++pbPresses; };
    // One step away from black, so the shadow looks black but is not the transparent colour. In
    // clBlack its pixels would become holes in the panel, and the hole count and the shape's area
    // would no longer match.
    shadow = Text(31, 41, ColorFromRGB(1, 1, 1));
    // Created after the shadow and one pixel up and left of it, so it lies on top where they
    // overlap and takes the click there.
    face = Text(30, 40, clRed);
    face->OnClick = [this](TObject*) { ++faceClicks; };
    Timer1 = new TTimer(this);
    Timer1->SetInterval(50);
    Timer1->OnTimer = Closure(this, &TSmallForm::Timer1Timer);
    OnDestroy = [](TObject*) { ++destroyed; };
  }

  TLabel* Text(int left, int top, TColor color) {
    auto* label = new TLabel(this);
    label->SetTransparent(true);
    label->Font()->SetName("Tahoma");
    label->Font()->SetStyle(fsBold);
    label->Font()->SetHeight(-16);
    label->Font()->SetColor(color);
    label->SetCaption("Dravenkel");
    // Width and height are read back only after font and caption are set, so they are the label's
    // size for this text.
    label->SetBounds(left, top, label->Width(), label->Height());
    return label;
  }

  void pbPaint(TObject*) {
    TCanvas& c = *pb->Canvas();
    c.Brush()->SetColor(clBlack);
    c.FillRect(pb->ClientRect());
    c.Brush()->SetColor(kPanel);
    c.FillRect(kPanelRect);
  }

  void Timer1Timer(TObject*) {
    // Off while step runs, so that a slow step, or one that handles messages, is not entered again
    // by the next tick. The members are used again after step returns, so a step may close the
    // form but must not delete it.
    Timer1->SetEnabled(false);
    ++ticks;
    pb->Repaint();
    if (step) step(ticks);
    // A scenario that never closes the form would leave Run looping; at 50 ms a tick this ends it
    // after about 3 seconds.
    if (ticks >= 60) {
      ADD_FAILURE() << "the scenario did not close the form";
      Close();
    }
    Timer1->SetEnabled(true);
  }

  // A pixel of the face label's text that is pure red, in client coordinates.
  TPoint RedGlyphPixel() {
    const TBitmap& frame = FormDriver(*this).Frame();
    for (int y = face->Top(); y < face->Top() + face->Height(); ++y)
      for (int x = face->Left(); x < face->Left() + face->Width(); ++x) {
        // Three bytes a pixel in the order blue, green, red. Blended pixels at a glyph's edge fail
        // the test, so the point found can be compared with clRed on the screen.
        const std::uint8_t* p = frame.ScanLine(y) + 3 * x;
        if (p[0] == 0 && p[1] == 0 && p[2] == 255) return {x, y};
      }
    ADD_FAILURE() << "no red pixel in the face label";
    return {face->Left(), face->Top()};
  }

  TPaintBox* pb;
  TLabel* shadow;
  TLabel* face;
  TTimer* Timer1;
  int ticks = 0, pbPresses = 0, faceClicks = 0;
  // Static because it is read after Run, when the form is gone.
  static inline int destroyed = 0;
  std::function<void(int)> step;
};

bool InRects(const std::vector<TRect>& rects, int x, int y) {
  for (const TRect& r : rects)
    if (r.Contains(x, y)) return true;
  return false;
}

// Each rectangle is clipped to the form first, so one lying outside it adds nothing; overlapping
// ones would count twice.
long Area(const std::vector<TRect>& rects) {
  long area = 0;
  for (const TRect& r : rects)
    area += long(Intersect(r, Rect(0, 0, kWidth, kHeight)).Width()) *
            Intersect(r, Rect(0, 0, kWidth, kHeight)).Height();
  return area;
}

class SmallFormTest : public vcltest::GuiTest {};

TEST_F(SmallFormTest, RunsCentredShapedTranslucentOnTopAndClickThroughItsHoles) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool x11 = platform && std::string(platform) == "xcb";
  Application->CreateForm(SmallForm);
  TSmallForm& f = *SmallForm;
  // On a 1024 by 768 screen the form stands at (412, 324).
  const int left = (1024 - kWidth) / 2, top = (768 - kHeight) / 2;
  const long panelArea = long(kPanelRect.Width()) * kPanelRect.Height();
  FormDriver drive(f);
  TPoint red;  // a pixel of the face label's text

  // Checks stand on even ticks; the odd ones between give clicks and repaints time to arrive.
  f.step = [&](int tick) {
    if (tick == 2) {
      EXPECT_EQ((TPoint{f.Left(), f.Top()}), (TPoint{left, top}));
      EXPECT_TRUE(f.Visible());
      // The labels stand inside the panel: every other pixel is a hole.
      EXPECT_EQ(drive.SeeThroughPixels(), long(kWidth) * kHeight - panelArea);
    }
    if (!x11) {
      if (tick == 2) {
        red = f.RedGlyphPixel();
        drive.Click(red.X, red.Y);  // the face label lies over the shadow and the box
        EXPECT_EQ(f.faceClicks, 1);
        EXPECT_EQ(f.pbPresses, 0);
        f.Close();
      }
      return;
    }
    if (tick == 2) {
      red = f.RedGlyphPixel();
      vcltest::XWindowFacts x = vcltest::ProbeXWindow(f.Handle());
      EXPECT_TRUE(x.mapped);
      EXPECT_EQ((TPoint{x.rootX, x.rootY}), (TPoint{left, top}));
      // Alpha 200 of 255 on the 32-bit scale is 0xC8C8C8C8; the tolerance covers rounding.
      EXPECT_NEAR(double(x.opacity), 200.0 / 255 * 0xFFFFFFFFu, 2.0);
      EXPECT_TRUE(x.above);
      EXPECT_EQ(Area(x.shape), panelArea);
      EXPECT_FALSE(InRects(x.shape, 2, 2));
      EXPECT_TRUE(InRects(x.shape, 100, 60));
      // Without a compositor the opacity is not applied: the screen shows the frame's colours.
      EXPECT_EQ(vcltest::ScreenPixel(left + 100, top + 60), kPanel);
      EXPECT_EQ(vcltest::ScreenPixel(left + red.X, top + red.Y), clRed);
      EXPECT_NE(vcltest::ScreenPixel(left + 2, top + 2), kPanel);
      // A failed ASSERT leaves only this call of step: later ticks still come, and tick 8 closes
      // the form.
      ASSERT_TRUE(vcltest::ClickScreen(left + 2, top + 2)) << "xdotool is needed";
    }
    if (tick == 4) {
      EXPECT_EQ(f.pbPresses, 0);  // the hole let the click through
      ASSERT_TRUE(vcltest::ClickScreen(left + red.X, top + red.Y));
    }
    if (tick == 6) {
      EXPECT_EQ(f.faceClicks, 1);
      EXPECT_EQ(f.pbPresses, 0);
      // A frame with nothing visible keeps a shape: none of the window shows.
      f.pb->OnPaint = [&](TObject*) {
        f.pb->Canvas()->Brush()->SetColor(clBlack);
        f.pb->Canvas()->FillRect(f.pb->ClientRect());
      };
      // The labels' text is not black and would keep its pixels in the shape.
      f.shadow->Hide();
      f.face->Hide();
      f.pb->Repaint();
    }
    if (tick == 8) {
      vcltest::XWindowFacts x = vcltest::ProbeXWindow(f.Handle());
      EXPECT_FALSE(x.shape.empty());
      EXPECT_EQ(Area(x.shape), 0);
      EXPECT_NE(vcltest::ScreenPixel(left + 100, top + 60), kPanel);
      f.Close();
    }
  };
  Application->Run();
  EXPECT_EQ(TSmallForm::destroyed, 1);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

}  // namespace
