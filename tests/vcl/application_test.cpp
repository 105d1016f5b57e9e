// The application object, forms' life and place, timers and the one dispatch point.
#include <unistd.h>

#include <QGuiApplication>
#include <QWindow>
#include <stdexcept>

#include "tests/vcl/GuiTest.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ShowWindow.h"
#include "vcl/StdCtrls.h"
#include "vcl/gui/FormInternals.h"
#include "vcl/testing/ManualClock.h"

namespace {

using namespace vcl;
using vcltest::GuiTest;
using vcltest::Journal;

// A form built the way the program's window is: components in the constructor, OnCreate
// bound to a member function.
class TProbeForm;
TProbeForm* ProbeForm = nullptr;

// Notes what each stage of its creation sees of the global reference. The switches and the counter
// pointer are static because CreateForm makes the object itself, so a test has to set them
// beforehand.
class TProbeForm : public TForm {
 public:
  explicit TProbeForm(TComponent* owner) : TForm(owner) {
    globalSetInConstructor = ProbeForm == this;
    label = new TLabel(this);
    label->SetCaption("Processors: ?");
    OnCreate = Closure(this, &TProbeForm::FormCreate);
    OnDestroy = Closure(this, &TProbeForm::FormDestroy);
    if (throwInConstructor) throw Exception("resource broken");
  }
  void FormCreate(TObject* Sender) {
    globalSetInCreate = ProbeForm == this && Sender == this && label->Parent() == this;
    // Thrown before the caption changes, so a label still reading "Processors: ?" shows that
    // OnCreate broke off here.
    if (throwInCreate) throw Exception("start-up failed");
    label->SetCaption("Processors: 2");
  }
  // Counts through a pointer that the test must aim at its own counter before a probe form is
  // destroyed.
  void FormDestroy(TObject*) { ++*destroyed; }

  static inline bool throwInConstructor = false;
  static inline bool throwInCreate = false;
  static inline int* destroyed = nullptr;
  bool globalSetInConstructor = false;
  bool globalSetInCreate = false;
  TLabel* label = nullptr;
};

class ApplicationTest : public GuiTest {
 protected:
  // This body runs before the `destroyed` member goes away, so a form freed here can still count
  // into it. The switches are static and would otherwise make a later test's form throw.
  ~ApplicationTest() override {
    if (ProbeForm) ProbeForm->Free();
    TProbeForm::throwInConstructor = TProbeForm::throwInCreate = false;
  }
  int destroyed = 0;
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceBeforeConstructionAndRunsOnCreateAfterIt) {
  TProbeForm::destroyed = &destroyed;
  Application->CreateForm(ProbeForm);
  ASSERT_NE(ProbeForm, nullptr);
  EXPECT_TRUE(ProbeForm->globalSetInConstructor);
  EXPECT_TRUE(ProbeForm->globalSetInCreate);
  EXPECT_EQ(ProbeForm->label->Caption(), "Processors: 2");
  EXPECT_EQ(Application->MainForm(), ProbeForm);
  TProbeForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), ProbeForm);  // the first form stays the main one
  second->Free();
  ProbeForm->Free();
  // Cleared by hand so that the fixture's destructor does not free the form a second time.
  ProbeForm = nullptr;
  // Both forms count into the same variable, one for each Free above.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ApplicationTest, AnExceptionInOnCreateIsReportedAndTheFormLivesOn) {
  TProbeForm::destroyed = &destroyed;
  TProbeForm::throwInCreate = true;
  Application->CreateForm(ProbeForm);
  ASSERT_NE(ProbeForm, nullptr);
  EXPECT_EQ(ProbeForm->label->Caption(), "Processors: ?");
  // The recorded text is the title, a bar and the message; the title is the one GuiTest sets.
  EXPECT_EQ(outside.Texts("ErrorBox"), std::vector<std::string>{"Dravenkel|start-up failed"});
}

TEST_F(ApplicationTest, AnExceptionInTheConstructorResetsTheReferenceAndLeavesCreateForm) {
  TProbeForm::destroyed = &destroyed;
  TProbeForm::throwInConstructor = true;
  // Here the exception reaches the caller and no box is shown, unlike one thrown in OnCreate. With
  // the reference back at null the fixture has nothing to free.
  EXPECT_THROW(Application->CreateForm(ProbeForm), Exception);
  EXPECT_EQ(ProbeForm, nullptr);
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
}

TEST_F(ApplicationTest, AnExceptionEscapingAHandlerShowsTheErrorBoxAndTheProgramGoesOn) {
  auto form = vcltest::NewForm(100, 100);
  FormDriver drive(*form);
  auto* label = new TLabel(form.get());
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 50, 50);
  ManualClock clock;
  // On the stack although the form is its owner: declared after the form, it is destroyed first,
  // while its owner still exists.
  TTimer timer(form.get());
  timer.SetInterval(200);
  struct Case {
    std::function<void()> raise;
    std::string box;
  };
  // Only the library's own Exception has its message shown. The other two still bring up a box,
  // but with nothing after the bar, so the text "not ours" does not appear.
  const Case cases[] = {
      {[] { throw Exception("Access violation"); }, "Dravenkel|Access violation"},
      {[] { throw std::runtime_error("not ours"); }, "Dravenkel|"},
      {[] { throw 42; }, "Dravenkel|"},
  };
  for (const Case& c : cases) {
    int calls = 0;
    // Holds this round's `calls` and `c` by reference, so it may run only within the round; the
    // next round replaces it before clicking.
    label->OnClick = [&](TObject*) {
      ++calls;
      c.raise();
    };
    timer.OnTimer = label->OnClick;
    drive.Click(10, 10);
    drive.Click(10, 10);  // the program went on: the next click arrives too
    // Exactly one interval, so one tick: with the two clicks that makes 3 calls and 3 boxes.
    clock.Advance(200);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(outside.Texts("ErrorBox"), std::vector<std::string>(3, c.box));
    // Emptied so that the next round does not find this round's three boxes among its own.
    outside.events.clear();
  }
}

// A bare rethrow with no exception in flight would end the program through std::terminate, so
// reaching the check already shows that the call does not attempt one.
TEST_F(ApplicationTest, HandleExceptionOutsideACatchBlockDoesNothing) {
  Application->HandleException(nullptr);
  EXPECT_EQ(outside.Count("ErrorBox"), 0);
}

TEST_F(ApplicationTest, TimersTickOnlyWhileEnabledAndSwitchingOnStartsAFullInterval) {
  ManualClock clock;
  TTimer timer(nullptr);
  timer.SetInterval(200);
  int ticks = 0;
  timer.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
  };
  clock.Advance(199);
  EXPECT_EQ(ticks, 0);
  clock.Advance(1);
  EXPECT_EQ(ticks, 1);
  // The time is now 350 and the next tick would be due at 400. Switching off and on moves it to
  // 550, so the advance to 549 passes 400 in silence and the last millisecond brings the tick.
  clock.Advance(150);
  timer.SetEnabled(false);
  timer.SetEnabled(true);  // a full new interval from here
  clock.Advance(199);
  EXPECT_EQ(ticks, 1);
  clock.Advance(1);
  EXPECT_EQ(ticks, 2);
  timer.SetEnabled(false);
  clock.Advance(5000);
  EXPECT_EQ(ticks, 2);  // silent while off
  // The form serves only to give the driver something to drive; as a temporary it lives until the
  // end of this statement.
  FormDriver(*vcltest::NewForm(10, 10)).Tick(timer);
  EXPECT_EQ(ticks, 2);  // a tick that reaches a disabled timer is dropped
  timer.SetEnabled(true);
  // These 100 ms are already more than the new interval of 50. Were they counted, the timer would
  // be overdue at once; instead it needs the full 49 + 1 from the change.
  clock.Advance(100);
  timer.SetInterval(50);  // a new interval restarts the count too
  clock.Advance(49);
  EXPECT_EQ(ticks, 2);
  clock.Advance(1);
  EXPECT_EQ(ticks, 3);
}

// The first tick comes at 200 and works until 230, so the next is due at 230 + 200 = 430, then 660
// and 890. The one after that would fall at 1120, beyond the 1000 advanced. Being off while the
// clock moves keeps the timer from ticking inside its own handler.
TEST_F(ApplicationTest, ATickThatSwitchesItsTimerOffAndOnComesBackAFullIntervalAfterItsEnd) {
  ManualClock clock;
  TTimer timer(nullptr);
  timer.SetInterval(200);
  std::vector<unsigned long long> at;
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    at.push_back(clock.Now());
    clock.Advance(30);  // the tick's own work takes time
    timer.SetEnabled(true);
  };
  clock.Advance(1000);
  EXPECT_EQ(at, (std::vector<unsigned long long>{200, 430, 660, 890}));
}

TEST_F(ApplicationTest, TimersTickFromTheEventLoop) {
  TTimer timer(nullptr);
  timer.SetInterval(5);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  // Runs on real time, with no ManualClock. The loop ends at the second tick, or gives up after
  // 500 rounds of at least 2 ms, about a second.
  for (int i = 0; i < 500 && ticks < 2; ++i) Application->ProcessMessages(), usleep(2000);
  EXPECT_GE(ticks, 2);
  timer.SetEnabled(false);
  int now = ticks;
  // At least 40 ms, eight intervals of 5 ms, so a timer still running would have shown itself.
  for (int i = 0; i < 20; ++i) Application->ProcessMessages(), usleep(2000);
  EXPECT_EQ(ticks, now);
}

TEST_F(ApplicationTest, ScreenCentringHappensOnceAtTheFirstShowAfterOnShow) {
  auto form = vcltest::NewForm(269, 202);
  form->SetPosition(poScreenCenter);
  std::vector<TPoint> atShow;
  form->OnShow = [&](TObject*) { atShow.push_back({form->Left(), form->Top()}); };
  form->Show();
  // OnShow still sees the place given by NewForm, which proves that centring comes after it.
  EXPECT_EQ(atShow, (std::vector<TPoint>{TPoint{0, 0}}));
  // Integer division: 755 / 2 gives 377, and the top is 566 / 2 = 283.
  EXPECT_EQ(form->Left(), (1024 - 269) / 2);
  EXPECT_EQ(form->Top(), (768 - 202) / 2);
  // Moved well away from 377, 283, so that a second centring at the next Show could not go
  // unnoticed.
  ASSERT_TRUE(MoveWindow(form->Handle(), 700, 10, 269, 202, false));
  form->Hide();
  form->Show();
  EXPECT_EQ(form->Left(), 700);
  EXPECT_EQ(form->Top(), 10);
  EXPECT_EQ(atShow.size(), 2u);
}

TEST_F(ApplicationTest, MoveWindowUpdatesThePlaceAtOnceAndLateConfirmationsDoNotUndoIt) {
  // Hidden, so that only the confirmations made up here reach the form.
  auto form = vcltest::NewForm(269, 202);
  EXPECT_FALSE(MoveWindow(form->Handle() + 1, 5, 5, 10, 10, false));
  MoveWindow(form->Handle(), 100, 50, 269, 202, false);
  EXPECT_EQ((TPoint{form->Left(), form->Top()}), (TPoint{100, 50}));
  MoveWindow(form->Handle(), 110, 60, 269, 352, false);
  auto& impl = FormAccess::Of(*form);
  // Two moves are unconfirmed at this point, and this report answers the first. Taking it at face
  // value would throw the form back to 100, 50 and to a height of 202.
  impl.NativeGeometry(100, 50, 269, 202);  // the desktop reports the older move late
  EXPECT_EQ((TPoint{form->Left(), form->Top()}), (TPoint{110, 60}));
  EXPECT_EQ(form->Height(), 352);
  // Confirms the newer move, so nothing is outstanding and the next report, which matches no
  // request, is taken as the desktop's own.
  impl.NativeGeometry(110, 60, 269, 352);
  impl.NativeGeometry(300, 200, 269, 352);  // a move the desktop made itself
  EXPECT_EQ((TPoint{form->Left(), form->Top()}), (TPoint{300, 200}));
  EXPECT_EQ(FormDriver(*form).Frame().Height(), 352);
}

TEST_F(ApplicationTest, DialogsGoThroughTheSeamAndHoldBackRestoreTopMosts) {
  outside.dialogAnswers = {mrYes};
  // Starts at a value no level has, so that a callback that never ran cannot pass for level 0.
  int levelInside = -1;
  outside.whileDialogOpen = [&] { levelInside = FormAccess::ModalLevel(); };
  EXPECT_EQ(MessageDlg("Overheat?", mtWarning, MsgButtons({mbYes, mbNo}), 0), mrYes);
  EXPECT_EQ(levelInside, 1);
  // The single prepared answer was used up by the first dialog; with none left the double returns
  // mrNone.
  EXPECT_EQ(MessageDlg("Again?", mtWarning, MsgButtons({mbYes, mbNo}), 0), mrNone);
  ShowMessage("Allocate Memory Error!");
  EXPECT_EQ(outside.Texts("MessageDlg"), (std::vector<std::string>{"Overheat?", "Again?"}));
  EXPECT_EQ(outside.Texts("ShowMessage"), std::vector<std::string>{"Allocate Memory Error!"});
  EXPECT_EQ(FormAccess::ModalLevel(), 0);
}

// Whether the native window of `form` has the stay-on-top state now.
bool TopMost(TForm& form) {
  // handle() is tested first because winId() would create a native window for a QWindow that has
  // none yet. A form without a matching window counts as not on top.
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->handle() && w->winId() == WId(form.Handle()))
      return w->flags().testFlag(Qt::WindowStaysOnTopHint);
  return false;
}

// The nesting level: only the step from zero takes the state away (the main form only for a
// modal dialog), only the step back to zero gives it back, and level zero does nothing.
TEST_F(ApplicationTest, TopMostStateFollowsTheNestingLevel) {
  TProbeForm::destroyed = &destroyed;
  Application->CreateForm(ProbeForm);
  ASSERT_EQ(Application->MainForm(), ProbeForm);
  ProbeForm->SetFormStyle(fsStayOnTop);
  ProbeForm->Show();
  auto other = vcltest::NewForm(40, 40);
  other->SetFormStyle(fsStayOnTop);
  other->Show();
  // Never given the stay-on-top style, so it shows that restoring does not hand the state to a
  // form that lacked it.
  auto plain = vcltest::NewForm(40, 40);
  plain->Show();
  // Writes the level and the forms now on top as one string. `other` is tested for null because
  // the form is deleted further down.
  auto state = [&] {
    return std::to_string(Application->TopMostLevel()) + (TopMost(*ProbeForm) ? " main" : "") +
           (other && TopMost(*other) ? " other" : "") + (TopMost(*plain) ? " plain" : "");
  };
  EXPECT_EQ(state(), "0 main other");
  Application->RestoreTopMosts();
  EXPECT_EQ(state(), "0 main other") << "nothing at level zero";

  Application->NormalizeTopMosts();  // the application deactivated
  EXPECT_EQ(state(), "1 main");
  // From level zero this call would take the main form's state as well; at level one it only
  // raises the count, so "main" stays.
  Application->NormalizeAllTopMosts();
  EXPECT_EQ(state(), "2 main") << "taken only at level zero";
  Application->RestoreTopMosts();
  EXPECT_EQ(state(), "1 main");
  Application->RestoreTopMosts();
  EXPECT_EQ(state(), "0 main other");

  std::string inside;
  // The dialog opens at level zero and takes the state from both forms, main included, which
  // leaves the bare "1".
  outside.whileDialogOpen = [&] { inside = state(); };
  MessageDlg("Overheat?", mtWarning, MsgButtons({mbYes, mbNo}), 0);
  EXPECT_EQ(inside, "1");
  EXPECT_EQ(state(), "0 main other");

  // A form that goes away while its state is taken is simply forgotten.
  Application->NormalizeTopMosts();
  other.reset();
  Application->RestoreTopMosts();
  EXPECT_EQ(state(), "0 main");

  ASSERT_TRUE(ShowWindow(ProbeForm->Handle(), SW_MINIMIZE));
  // Minimising raises the level like a normalise call, so one RestoreTopMosts is needed to balance
  // it. A handle that names no form fails and leaves the level at 0.
  EXPECT_EQ(Application->TopMostLevel(), 1);
  Application->RestoreTopMosts();
  EXPECT_EQ(Application->TopMostLevel(), 0);
  EXPECT_FALSE(ShowWindow(ProbeForm->Handle() + 1000, SW_MINIMIZE));
  EXPECT_EQ(Application->TopMostLevel(), 0);
}

TEST_F(ApplicationTest, ScreenAndExeNameComeFromTheSeam) {
  // Changed after the fixture has initialised the application, so the sizes match only if Screen
  // asks the double when called.
  outside.screen = {1920, 1080};
  EXPECT_EQ(Screen->Width(), 1920);
  EXPECT_EQ(Screen->Height(), 1080);
  EXPECT_EQ(Application->ExeName(), outside.exeName);
}

}  // namespace
