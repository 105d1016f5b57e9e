#include <gtest/gtest.h>

#include "ui/DragClamp.h"

namespace {

struct DragCase {
  const char* what;
  ui::DragWindow window;
  ui::DragPoint pointer, origin;
  int screenWidth, screenHeight;
  ui::DragPoint expected;
};

const DragCase kCases[] = {
    {"right edge reached: flush", {500, 300, 269, 202}, {700, 10}, {10, 10}, 1024, 768, {755, 300}},
    {"free move: pointer travel", {500, 300, 269, 202}, {40, 25}, {10, 10}, 1024, 768, {530, 315}},
    {"far top left stops at 1, 1",
     {500, 300, 269, 202},
     {-5000, -5000},
     {10, 10},
     1024,
     768,
     {1, 1}},
    {"proposed 0, 0 becomes 1, 1", {10, 10}, {0, 0}, {10, 10}, 1024, 768, {1, 1}},
    {"far bottom right flush", {500, 300, 269, 202}, {9000, 9000}, {10, 10}, 1024, 768, {755, 566}},
    {"exactly flush stays", {700, 500, 269, 202}, {65, 76}, {10, 10}, 1024, 768, {755, 566}},
    {"about panel open: bottom limit",
     {500, 300, 269, 352},
     {0, 9000},
     {0, 0},
     1024,
     768,
     {500, 416}},
    {"origin in a status label", {200, 100, 269, 202}, {31, 40}, {11, 20}, 1280, 1024, {220, 120}},
};

TEST(DragClamp, FollowsThePointerWithinTheScreen) {
  for (const DragCase& c : kCases) {
    const ui::DragPoint p =
        ui::DragClamp(c.window, c.pointer, c.origin, c.screenWidth, c.screenHeight);
    EXPECT_EQ(p.X, c.expected.X) << c.what;
    EXPECT_EQ(p.Y, c.expected.Y) << c.what;
  }
}

// Without a limit, the pointer ends where the drag began in the control's coordinates: each
// step's offset is the travel since the previous one, so a drag made of many small steps
// ends where one big step would.
TEST(DragClamp, StepsAddUpToOneMove) {
  ui::DragWindow w{300, 200, 269, 202};
  const ui::DragPoint origin{50, 60};
  for (int step = 0; step < 20; ++step) {
    const ui::DragPoint p = ui::DragClamp(w, {origin.X + 7, origin.Y - 3}, origin, 1024, 768);
    w.Left = p.X;
    w.Top = p.Y;
  }
  EXPECT_EQ(w.Left, 440);
  EXPECT_EQ(w.Top, 140);
}

// The limits are applied in order: the near one, then the far one from the unlimited
// proposal. A window wider than the screen therefore ends left of the edge.
TEST(DragClamp, WindowWiderThanTheScreen) {
  const ui::DragPoint p = ui::DragClamp({0, 0, 300, 202}, {0, 0}, {0, 0}, 290, 768);
  EXPECT_EQ(p.X, 1 - 10);
  EXPECT_EQ(p.Y, 1);
}

}  // namespace
