// Dragging the window by its drag surfaces, through the form's own mouse dispatch: where each
// step puts it on a 1024 x 768 screen, which controls drag, and the buttons.
#include <gtest/gtest.h>

#include "tests/look/WindowFixture.h"

namespace {

using vcl::FormDriver;
using vcl::TMouseButton;

struct Place {
  int left, top;
};

class DragTest : public looktest::WindowTest {
 protected:
  Place Where(TForm1& f) { return {f.Left(), f.Top()}; }
  void PutAt(TForm1& f, int left, int top) {
    vcl::MoveWindow(f.Handle(), left, top, f.Width(), f.Height(), false);
  }
};

// One press, one move, one release; client coordinates of the window as it stands at each
// event.
TEST_F(DragTest, AStepPutsTheWindowWhereThePointerWentKeptOnTheScreen) {
  TForm1& f = Start();
  FormDriver drive(f);
  struct Case {
    const char* what;
    bool about;
    Place from;
    int pressX, pressY, moveX, moveY;
    Place to;
  } cases[] = {
      {"worked example: right edge flush", false, {500, 300}, 10, 10, 700, 10, {755, 300}},
      {"far to the top left stops at (1, 1)", false, {500, 300}, 10, 10, -900, -900, {1, 1}},
      {"far to the bottom right is flush", false, {500, 300}, 10, 10, 2000, 2000, {755, 566}},
      {"about open: bottom limit 768 - 352", true, {500, 300}, 10, 10, 10, 900, {500, 416}},
      {"an ordinary step", false, {500, 300}, 100, 180, 90, 200, {490, 320}},
      {"a press on a status text", false, {500, 300}, 33, 33, 43, 23, {510, 290}},
      {"a press on the about panel's first line", true, {500, 300}, 100, 220, 90, 230, {490, 310}},
  };
  for (const Case& c : cases) {
    if ((f.lb5->Tag() != 0) != c.about) f.lb5Click(f.lb5);
    PutAt(f, c.from.left, c.from.top);
    drive.MouseDown(c.pressX, c.pressY);
    drive.MouseMove(c.moveX, c.moveY);
    const Place moved = Where(f);
    drive.MouseUp(c.moveX, c.moveY);
    EXPECT_EQ(moved.left, c.to.left) << c.what;
    EXPECT_EQ(moved.top, c.to.top) << c.what;
    EXPECT_FALSE(f.Dragging) << c.what;
    EXPECT_EQ(f.Height(), c.about ? 352 : 202) << "moving keeps the size: " << c.what;
  }
}

// Presses that start no drag: the commands, the web link, the speed buttons; and a move
// with no press before it.
TEST_F(DragTest, OnlyTheDragSurfacesDrag) {
  TForm1& f = Start();
  f.lb5Click(f.lb5);  // the about panel in view
  FormDriver drive(f);
  struct Probe {
    const char* what;
    int x, y;
  } probes[] = {{"AutoShutdown", 36, 110}, {"web link", 120, 270}, {"minimise", 200, 30}};
  for (const Probe& p : probes) {
    PutAt(f, 300, 200);
    drive.MouseDown(p.x, p.y);
    drive.MouseMove(p.x + 40, p.y + 40);
    EXPECT_EQ(f.Left(), 300) << p.what;
    EXPECT_EQ(f.Top(), 200) << p.what;
    drive.MouseUp(p.x + 40, p.y + 40);
  }
  PutAt(f, 300, 200);
  drive.MouseMove(50, 190);
  drive.MouseMove(80, 170);
  EXPECT_EQ(f.Left(), 300) << "a move without a press";
}

// Any button drags. Without the capture a right-button drag follows only over the drag
// surfaces, and a release that never reaches one leaves the drag on: then moves over the
// skin carry the window, no button held, until a release on it.
TEST_F(DragTest, AnyButtonDragsAndAReleaseElsewhereLeavesTheDragOn) {
  TForm1& f = Start();
  FormDriver drive(f);
  PutAt(f, 300, 200);
  drive.MouseDown(50, 190, vcl::mbRight);
  EXPECT_TRUE(f.Dragging);
  drive.MouseMove(60, 190);
  EXPECT_EQ(f.Left(), 310);
  drive.MouseUp(400, 190, vcl::mbRight);  // outside the window: no drag surface gets it
  EXPECT_TRUE(f.Dragging);
  drive.MouseMove(70, 190);
  EXPECT_EQ(f.Left(), 330) << "still dragging without a button";
  drive.MouseDown(70, 190, vcl::mbMiddle);
  drive.MouseUp(70, 190, vcl::mbMiddle);
  EXPECT_FALSE(f.Dragging);
  drive.MouseMove(90, 190);
  EXPECT_EQ(f.Left(), 330);
}

}  // namespace
