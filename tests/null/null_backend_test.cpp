// The null backend: every native entry point answers as a machine with nothing would, and the
// component library goes on on those answers (forms made, timers ticking, paint requests
// served, nothing shown). Each test runs in a process of its own (gtest_discover_tests).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ShowWindow.h"
#include "vcl/StdCtrls.h"
#include "vcl/TrayIcon.h"
#include "vcl/gui/Native.h"
#include "vcl/gui/TrayNative.h"
#include "vcl/testing/FormDriver.h"
#include "vcl/testing/TestOutside.h"

namespace {

using namespace vcl;

struct NoEvents : native::WindowEvents, native::TrayIconEvents {
  int flushes = 0;
  void NativeMouse(native::MouseKind, TMouseButton, TShiftState, int, int) override {}
  void NativeLeave() override {}
  void NativeActivated(bool) override {}
  void NativeCloseRequested() override {}
  void NativeGeometry(int, int, int, int) override {}
  void NativeFlush() override { ++flushes; }
  std::string NativeHint(int, int, TRect&) override { return {}; }
  void NativeTrayAction(native::TrayAction) override {}
};

TEST(NullBackend, WindowsAndTrayIconsAreMadeAndShowNothing) {
  NoEvents events;
  auto a = native::CreateWindow(events);
  auto b = native::CreateWindow(events);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->HandleIfCreated(), 0u);
  const std::uintptr_t handle = a->Handle();
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(a->Handle(), handle);
  EXPECT_EQ(a->HandleIfCreated(), handle);
  EXPECT_NE(b->Handle(), handle);
  EXPECT_EQ(a->FrameMargins(), TRect{});
  EXPECT_FALSE(a->StartSystemMove());
  EXPECT_EQ(a->NativeObject(), nullptr);
  EXPECT_FALSE(native::ShowWindowCommand(handle, SW_MINIMIZE));
  EXPECT_FALSE(IsIconic(handle));

  EXPECT_TRUE(native::CreateTrayIcon(events));
}

// The seam without a desktop: what the program gets from outside() on this backend.
TEST(NullBackend, TheOutsideIsTheNonGraphicalOne) {
  EXPECT_THROW(Application->Initialize(), Exception);
  EXPECT_FALSE(OutsideInstalled());
  Outside& o = outside();
  EXPECT_EQ(o.ScreenSize().Width, 0);
  EXPECT_EQ(o.ScreenSize().Height, 0);
  EXPECT_FALSE(o.SystemTrayAvailable());
  std::uint8_t pixel[3] = {1, 2, 3};
  EXPECT_FALSE(o.CaptureScreen(0, 0, 0, 1, 1, pixel, 3));
  EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 6);
  EXPECT_FALSE(o.RaiseThreadPriority(0, -10));
  // Dialogs go unanswered and the power-off request is refused, each saying so.
  testing::internal::CaptureStderr();
  EXPECT_EQ(o.MessageDlg("Overheat?", mtConfirmation, MsgButtons({mbYes, mbNo})), mrNone);
  o.MessageBeep(MB_ICONWARNING);
  o.RequestShutdown("System will be shutdown.");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Overheat?\n"), std::string::npos) << said;
  EXPECT_NE(said.find("shutdown request not sent (no desktop backend): System will be shutdown."),
            std::string::npos)
      << said;
}

TEST(NullBackend, TheProgramsWindowStartSaysWhyItCannotShowOne) {
  try {
    Application->Initialize();
    ADD_FAILURE() << "Initialize went on without a window system";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message.find("No window system"), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find("--no-window"), std::string::npos) << e.Message;
  }
}

TEST(NullBackend, TextHasASizeFromTheFontsHeight) {
  TFont font;
  font.SetHeight(-12);  // cells 6 wide, 12 high
  struct Case {
    const char* text;
    int wrapWidth;
    TSize size;
  };
  const Case cases[] = {
      {"", 0, {0, 12}},
      {"Close", 0, {30, 12}},
      {"Proc\xC3\xA9s", 0, {36, 12}},  // six characters in seven bytes
      {"two\nlines", 0, {30, 24}},
      {"one two three", 0, {78, 12}},
      {"one two three", 48, {42, 24}},  // "one two" | "three"
      {"unbreakable", 12, {66, 12}},    // wider than the width: a line of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(native::TextExtent(font, c.text, c.wrapWidth), c.size);
  }
}

// The event loop: timers tick, a tick may stop or destroy timers, QuitEventLoop ends the loop.
TEST(NullBackend, TimersTickFromTheLoopUntilItIsAskedToQuit) {
  int ticks = 0, otherTicks = 0;
  std::unique_ptr<native::Timer> other;
  auto timer = native::EventLoopTimers().CreateTimer([&] {
    if (++ticks == 2) other.reset();  // destroyed while armed: never ticks again
    if (ticks == 3) native::QuitEventLoop();
  });
  other = native::EventLoopTimers().CreateTimer([&] { ++otherTicks; });
  timer->Start(5);
  other->Start(1000000);
  native::RunEventLoop();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(otherTicks, 0);

  // Stopped, it ticks no more; a timer that destroys itself in its tick is gone quietly.
  timer->Stop();
  std::unique_ptr<native::Timer> self;
  int selfTicks = 0;
  self = native::EventLoopTimers().CreateTimer([&] {
    ++selfTicks;
    self.reset();
  });
  self->Start(1);
  while (self) native::ProcessEvents(5);
  native::ProcessEvents(20);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(selfTicks, 1);
}

TEST(NullBackend, AQuitFromANestedLoopEndsTheOuterOneToo) {
  int ticks = 0;
  auto timer = native::EventLoopTimers().CreateTimer([&] {
    ++ticks;
    native::QuitEventLoop();
    native::ProcessEvents(1000000);  // returns at once: the quit stands for every loop
  });
  timer->Start(1);
  native::RunEventLoop();
  EXPECT_EQ(ticks, 1);
}

// A form on the null backend with the seam's double: made, shown and painted from the loop's
// paint requests, its timer ticking, nothing reaching a screen; a window gone takes its
// waiting paint request with it.
TEST(NullBackend, FormsRunInvisiblyUnderATestDouble) {
  TestOutside seam;
  Application->Initialize();
  TForm* form = nullptr;
  Application->CreateForm(form);
  ASSERT_NE(form, nullptr);
  form->SetBounds(10, 20, 120, 80);
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetCaption("Close");
  EXPECT_GT(label->Width(), 0);
  form->Show();
  EXPECT_NE(form->Handle(), 0u);

  FormDriver drive(*form);
  const int before = drive.FramesPresented();
  form->Invalidate();
  drive.ProcessEvents();
  EXPECT_GT(drive.FramesPresented(), before);

  auto* timer = new TTimer(form);
  int ticks = 0;
  timer->SetInterval(1);
  timer->OnTimer = [&](TObject*) { ++ticks; };
  timer->SetEnabled(true);
  while (ticks < 2) drive.ProcessEvents(5);

  form->Invalidate();  // a paint request waiting when the window goes
  delete form;
  Application->ProcessMessages();
  EXPECT_TRUE(seam.events.empty());
}

}  // namespace
