// The label buttons' and speed buttons' hover looks, About with its panel, the web link,
// minimising to the tray and back, through the form's own dispatch and the tray's driver.
#include <gtest/gtest.h>

#include "tests/look/WindowFixture.h"
#include "vcl/ShowWindow.h"
#include "vcl/TrayIcon.h"
#include "vcl/testing/TrayDriver.h"

namespace {

using vcl::clLime;
using vcl::clRed;
using vcl::FormDriver;
using vcl::TControl;

using ButtonsTest = looktest::WindowTest;

// The window's picture at (x, y).
vcl::TColor Shown(const FormDriver& drive, int x, int y) {
  const std::uint8_t* p = drive.Frame().ScanLine(y) + 3 * x;
  return vcl::ColorFromRGB(p[2], p[1], p[0]);
}

// The colour the window's picture shows text in inside `r`: "lime" or "red" when its pixels
// of face colours are all of that one, "none" or "both" otherwise.
std::string TextColour(const FormDriver& drive, const vcl::TRect& r) {
  int lime = 0, red = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const std::uint8_t* p = drive.Frame().ScanLine(y) + 3 * x;
      lime += p[1] > 200 && p[2] < 60 && p[0] < 60;
      red += p[2] > 200 && p[1] < 60 && p[0] < 60;
    }
  return lime > 5 && red == 0   ? "lime"
         : red > 5 && lime == 0 ? "red"
         : lime || red          ? "both"
                                : "none";
}

// For every pair: the pointer on the shadow's uncovered strip, then on the face (leave
// before enter: the face stays lime); the button held down on the face: still lime, drawn
// in lime only, a speed button sunk in; dragged off while held: red again, a speed button no
// longer sunk; released off it: no click; back on the face and out of the window: red. Then
// the same with every toggle switched on: the colours do not depend on the state.
TEST_F(ButtonsTest, ThePointerOverEitherControlOfAPairTurnsItsFaceLimeAlsoWhilePressed) {
  TForm1& f = Start();
  FormDriver drive(f);
  struct Pair {
    TControl* shadow;  // nullptr for a speed button
    TControl* face;
  } pairs[] = {{f.lb9, f.lb10}, {f.lbut1, f.lbut2},        {f.lbut3, f.lbut4},       {f.lb5, f.lb6},
               {f.lb7, f.lb8},  {nullptr, f.SpeedButton1}, {nullptr, f.SpeedButton2}};
  auto tags = [&] {
    return std::vector<int>{f.lb10->Tag(), f.lbut2->Tag(), f.lbut4->Tag(), f.lb5->Tag()};
  };
  for (int on : {0, 1}) {
    if (on) {
      desktop().dialogAnswers.push_back(vcl::mrNo);  // Overheat! stays on, priorities as they were
      for (TControl* face : {f.lb10, f.lbut2, f.lbut4, f.lb6})
        drive.Click(face->Left() + 3, face->Top() + 5);
    }
    ASSERT_EQ(tags(), std::vector<int>(4, on));
    for (const Pair& p : pairs) {
      SCOPED_TRACE(p.face->Name() + (on ? " on" : " off"));
      drive.MouseMove(5, 190);
      EXPECT_EQ(p.face->Font()->Color(), clRed);
      if (p.shadow) {
        drive.MouseMove(p.shadow->BoundsRect().Right - 1, p.shadow->BoundsRect().Bottom - 1);
        ASSERT_EQ(drive.Hovered(), p.shadow);
        EXPECT_EQ(p.face->Font()->Color(), clLime) << "on the shadow";
      }
      const vcl::TRect r = p.face->BoundsRect();
      drive.MouseMove(r.Left + 3, r.Top + 5);
      ASSERT_EQ(drive.Hovered(), p.face);
      EXPECT_EQ(p.face->Font()->Color(), clLime) << "on the face";

      drive.MouseDown(r.Left + 3, r.Top + 5);
      f.Update();
      ASSERT_EQ(drive.MouseTarget(), p.face);
      EXPECT_EQ(p.face->Font()->Color(), clLime) << "held";
      EXPECT_EQ(TextColour(drive, r), "lime") << "held";
      if (!p.shadow) {
        EXPECT_EQ(Shown(drive, r.Left, r.Top), vcl::clBtnShadow) << "sunk in";
        EXPECT_EQ(Shown(drive, r.Right - 1, r.Bottom - 1), vcl::clBtnHighlight) << "sunk in";
      }

      drive.MouseMove(5, 190);
      f.Update();
      EXPECT_EQ(drive.MouseTarget(), p.face);
      EXPECT_EQ(p.face->Font()->Color(), clRed) << "held off";
      EXPECT_EQ(TextColour(drive, r), "red") << "held off";
      if (!p.shadow) {
        EXPECT_NE(Shown(drive, r.Left, r.Top), vcl::clBtnShadow) << "held off";
      }
      drive.MouseUp(5, 190);
      drive.MouseMove(r.Left + 3, r.Top + 5);
      drive.LeaveWindow();
      EXPECT_EQ(p.face->Font()->Color(), clRed) << "out of the window";
    }
    EXPECT_EQ(tags(), std::vector<int>(4, on)) << "nothing was clicked";
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.lb8->Caption(), "Close");
  }
}

// About grows the window, the paint box and the frame at the bottom by 150 and gives them
// the skin's height back, whatever happened meanwhile; the face moves (+2, +2) and back.
TEST_F(ButtonsTest, AboutOpensThePanelBelowTheSkinAndClosesItToTheSkinsHeight) {
  TForm1& f = Start();
  FormDriver drive(f);
  const int left = f.Left(), top = f.Top();
  const vcl::TRect rest = f.lb6->BoundsRect();
  drive.Click(f.lb6->Left() + 3, f.lb6->Top() + 5);
  EXPECT_EQ(f.lb5->Tag(), 1);
  EXPECT_EQ(f.lb6->Left(), rest.Left + 2);
  EXPECT_EQ(f.lb6->Top(), rest.Top + 2);
  for (int h : {f.Height(), f.pb->Height(), f.FrameBitmap->Height()}) EXPECT_EQ(h, 352);
  EXPECT_EQ(f.Left(), left);
  EXPECT_EQ(f.Top(), top);
  // Within one tick the lens covers the taller window, the panel's lines in red over it.
  drive.Tick(*f.Timer1);
  EXPECT_EQ(desktop().Texts("Capture").back(),
            std::to_string(left) + "," + std::to_string(top) + ",269,352");
  int red = 0;
  for (int y = 215; y < 285; ++y)
    for (int x = 15; x < 250; ++x) {
      const std::uint8_t* p = drive.Frame().ScanLine(y) + 3 * x;
      red += p[2] > 200 && p[1] < 60 && p[0] < 60;
    }
  EXPECT_GT(red, 100);

  f.SetHeight(300);  // whatever the height now, closing gives the skin's back
  drive.Click(f.lb5->BoundsRect().Right - 1, f.lb5->BoundsRect().Bottom - 1);
  EXPECT_EQ(f.lb5->Tag(), 0);
  EXPECT_EQ(f.lb6->BoundsRect(), rest);
  for (int h : {f.Height(), f.pb->Height(), f.FrameBitmap->Height()}) EXPECT_EQ(h, 202);
}

// The web link opens the build's address and neither lights up nor drags.
TEST_F(ButtonsTest, TheWebLinkOpensTheMakersPage) {
  TForm1& f = Start();
  f.lb5Click(f.lb5);
  FormDriver drive(f);
  const int left = f.Left();
  drive.MouseMove(120, 272);
  EXPECT_EQ(drive.Hovered(), f.Label16);
  EXPECT_EQ(drive.CursorShown(), vcl::crHandPoint);
  drive.MouseDown(120, 272);
  drive.MouseMove(160, 290);
  drive.MouseUp(120, 272);
  EXPECT_EQ(f.Left(), left);
  EXPECT_EQ(f.Label16->Font()->Color(), clRed);
  EXPECT_EQ(desktop().Texts("OpenUrl"), std::vector<std::string>{DRAVENKEL_WEB_ADDRESS});
  EXPECT_EQ(f.Label16->Caption(), DRAVENKEL_WEB_ADDRESS);
}

// The about panel's texts are build settings: each must fit its centred 233-pixel box, or
// both its ends would be cut off.
TEST_F(ButtonsTest, TheAboutPanelsTextsFitTheirBoxes) {
  TForm1& f = Start();
  for (vcl::TLabel* label : {f.Label13, f.Label14, f.Label16}) {
    vcl::TCanvas& canvas = *f.pb->Canvas();
    canvas.Font()->Assign(*label->Font());
    EXPECT_LE(canvas.TextWidth(label->Caption()), label->Width()) << label->Caption();
  }
}

// Minimise hides the window to the tray; the monitor and the lens go on meanwhile; a left
// click on the icon brings it back where it was, About still open, in front. Only the left
// button does.
TEST_F(ButtonsTest, MinimiseHidesToTheTrayAndALeftClickOnTheIconBringsItBack) {
  TForm1& f = Start();
  FormDriver drive(f);
  vcl::TrayDriver tray(*f.ti);
  f.lb5Click(f.lb5);
  vcl::MoveWindow(f.Handle(), 40, 30, f.Width(), f.Height(), false);
  drive.Click(200, 30);
  EXPECT_FALSE(f.Visible());
  EXPECT_TRUE(tray.Shown());

  const std::size_t captures = desktop().Texts("Capture").size();
  f.FloatWorkers[0]->Errors = 3;
  drive.Tick(*f.Timer1);
  EXPECT_EQ(f.Label8->Caption(), "3") << "the monitor goes on while hidden";
  EXPECT_EQ(desktop().Texts("Capture").size(), captures + 1) << "so does the lens";

  tray.RightClick();
  tray.MiddleClick();
  EXPECT_FALSE(f.Visible());
  tray.DoubleClick();
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.Left(), 40);
  EXPECT_EQ(f.Top(), 30);
  EXPECT_EQ(f.Height(), 352);
  EXPECT_EQ(f.lb5->Tag(), 1);
  tray.LeftClick();  // while shown: only to the front
  EXPECT_TRUE(f.Visible());
}

// The click on "__" hides the window before its release is handled: the window keeps no
// hover while hidden, so when the tray brings it back "__" is red and unframed (the pointer is
// on the tray, not on it), whether or not the pointer left the window in between.
TEST_F(ButtonsTest, ARestoredWindowShowsNoHoverLeftFromTheClickThatHidIt) {
  TForm1& f = Start();
  FormDriver drive(f);
  vcl::TrayDriver tray(*f.ti);
  const vcl::TRect face = f.SpeedButton1->BoundsRect();
  for (bool leaves : {false, true}) {
    SCOPED_TRACE(leaves ? "the pointer leaves the hidden window" : "no leave reported");
    drive.Click(face.Left + 5, face.Top + 5);
    ASSERT_FALSE(f.Visible());
    EXPECT_EQ(drive.Hovered(), nullptr);
    EXPECT_FALSE(f.SpeedButton1->MouseInControl());
    if (leaves) drive.LeaveWindow();
    tray.LeftClick();
    ASSERT_TRUE(f.Visible());
    EXPECT_EQ(drive.Hovered(), nullptr);
    EXPECT_EQ(drive.CursorShown(), vcl::crDefault);
    EXPECT_EQ(TextColour(drive, face), "red");
  }
}

// Where the desktop has no tray, a hidden window could never come back: minimise minimises
// (the task bar or dock brings it back) and the window stays shown.
TEST_F(ButtonsTest, WithoutATrayMinimiseMinimisesInstead) {
  desktop().systemTray = false;
  TForm1& f = Start();
  FormDriver drive(f);
  drive.Click(200, 30);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(vcl::IsIconic(f.Handle()));
  // Should a tray turn up meanwhile, its icon restores the window.
  vcl::TrayDriver(*f.ti).LeftClick();
  EXPECT_FALSE(vcl::IsIconic(f.Handle()));
}

// The tray icon as the form resource makes it: hint, the list's first image (the
// orange-yellow emblem, black see-through), no menu.
TEST_F(ButtonsTest, TheTrayShowsTheFirstEmblemWithItsHint) {
  TForm1& f = Start();
  vcl::TrayDriver tray(*f.ti);
  EXPECT_EQ(tray.ToolTip(), "Dravenkel 1.0");
  EXPECT_FALSE(tray.HasMenu());
  ASSERT_EQ(f.ti->Icons(), f.il);
  EXPECT_EQ(f.il->Count(), 4);
  vcl::TIcon shown, first;
  tray.Picture(shown);
  vcl::TBitmap emblem;
  const auto& bmp = ui::EmblemColouringBmp(0);
  emblem.LoadFromMemory(bmp.data(), bmp.size());
  first.LoadFromBitmap(emblem, vcl::clBlack);
  ASSERT_EQ(shown.Width(), 16);
  ASSERT_EQ(shown.Height(), 16);
  int holes = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(shown.Pixel(x, y), first.Pixel(x, y)) << x << "," << y;
      holes += shown.Pixel(x, y) == vcl::clNone;
    }
  EXPECT_GT(holes, 0) << "the round emblem's corners are see-through";
}

}  // namespace
