// The mouse on a form's windowless controls: who gets an event, in which order, and where.
#include "tests/vcl/GuiTest.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;
using vcltest::Journal;

// Two overlapping labels, `under` placed first and `over` later, each logging its events.
class MouseTest : public vcltest::GuiTest {
 protected:
  MouseTest() : form(vcltest::NewForm(200, 100)), drive(*form) {
    under = Watch(new TLabel(form.get()), "under", 10, 10);
    over = Watch(new TLabel(form.get()), "over", 40, 20);
  }

  TLabel* Watch(TLabel* label, const std::string& name, int left, int top) {
    label->SetAutoSize(false);
    label->SetBounds(left, top, 50, 30);
    label->OnClick = [this, name](TObject*) { log.Add(name + " click"); };
    label->OnMouseEnter = [this, name](TObject*) { log.Add(name + " enter"); };
    label->OnMouseLeave = [this, name](TObject*) { log.Add(name + " leave"); };
    label->OnMouseDown = [this, name](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      EXPECT_EQ(s, static_cast<TObject*>(Find(name)));
      log.Add(name + " down " + std::to_string(b) + " " + std::to_string(sh) + " " +
              std::to_string(x) + "," + std::to_string(y));
    };
    label->OnMouseMove = [this, name](TObject*, TShiftState, int x, int y) {
      log.Add(name + " move " + std::to_string(x) + "," + std::to_string(y));
    };
    label->OnMouseUp = [this, name](TObject*, TMouseButton b, TShiftState, int x, int y) {
      log.Add(name + " up " + std::to_string(b) + " " + std::to_string(x) + "," +
              std::to_string(y));
    };
    return label;
  }
  TLabel* Find(const std::string& name) { return name == "under" ? under : over; }

  vcltest::FormPtr form;
  FormDriver drive;
  TLabel* under = nullptr;
  TLabel* over = nullptr;
  Journal log;
};

TEST_F(MouseTest, TheTopmostControlUnderThePointerGetsTheClickAndNothingFallsThrough) {
  drive.Click(45, 25);  // both labels lie here: the later one is on top
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"over enter", "over move 5,5", "over down 0 8 5,5",
                                      "over click", "over up 0 5,5"}));
  drive.Click(15, 15);  // only the lower one
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"over leave", "under enter", "under move 5,5",
                                      "under down 0 8 5,5", "under click", "under up 0 5,5"}));
  over->Hide();  // a hidden control takes no mouse: the one beneath does
  drive.Click(45, 25);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"under move 35,15", "under down 0 8 35,15",
                                                  "under click", "under up 0 35,15"}));
}

TEST_F(MouseTest, LeavingOneControlForAnotherDeliversTheLeaveBeforeTheEnter) {
  // A shadow and a face label sharing hover handlers, as the toggle buttons do: moving from
  // one to the other must end lime.
  TColor face = clRed;
  for (TLabel* l : {under, over}) {
    l->OnMouseEnter = [&](TObject*) {
      face = clLime;
      log.Add("enter");
    };
    l->OnMouseLeave = [&](TObject*) {
      face = clRed;
      log.Add("leave");
    };
    l->OnMouseMove = nullptr;
  }
  drive.MouseMove(15, 15);
  drive.MouseMove(45, 25);
  EXPECT_EQ(face, clLime);
  drive.MouseMove(150, 90);  // bare form
  EXPECT_EQ(face, clRed);
  drive.MouseMove(45, 25);
  drive.LeaveWindow();
  EXPECT_EQ(face, clRed);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"enter", "leave", "enter", "leave", "enter", "leave"}));
  EXPECT_EQ(drive.Hovered(), nullptr);
}

TEST_F(MouseTest, ALeftPressCapturesTheMouseUntilReleaseEvenOutsideTheWindow) {
  drive.MouseDown(15, 15);
  log.Take();
  drive.MouseMove(45, 25);   // over the other label: still ours
  drive.MouseMove(700, -5);  // outside the window
  drive.MouseUp(700, -5);    // released outside: no click
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"under leave", "over enter", "under move 35,15", "over leave",
                                      "under move 690,-15", "under up 0 690,-15"}));
  EXPECT_EQ(drive.MouseTarget(), nullptr);
  drive.MouseMove(15, 15);  // the capture is over
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"under enter", "under move 5,5"}));
}

TEST_F(MouseTest, OtherButtonsCaptureNothingAndNeverClick) {
  drive.MouseDown(15, 15, mbRight);
  drive.MouseMove(700, 5);  // outside: nobody hears it
  drive.MouseMove(45, 25);
  drive.MouseUp(45, 25, mbRight);  // the release goes to what lies under the pointer
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"under enter", "under down 1 16 5,5", "under leave",
                                      "over enter", "over move 5,5", "over up 1 5,5"}));
}

TEST_F(MouseTest, AClickNeedsTheReleaseOnThePressedControl) {
  drive.MouseDown(15, 15);
  drive.MouseUp(16, 16);
  drive.MouseDown(15, 15);
  drive.MouseUp(80, 25);  // released over the other label, outside the pressed one
  int clicks = 0;
  for (const std::string& l : log.Take()) clicks += l.find("click") != std::string::npos;
  EXPECT_EQ(clicks, 1);
}

TEST_F(MouseTest, AHandlerThatDeletesItsControlEndsThatControlsEvents) {
  under->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    delete under;
    under = nullptr;
  };
  drive.MouseDown(15, 15);
  drive.MouseMove(45, 25);
  drive.MouseUp(45, 25);
  EXPECT_EQ(form->ControlCount(), 1);
  EXPECT_EQ(drive.Hovered(), over);
}

TEST_F(MouseTest, TheCursorIsThatOfTheControlUnderThePointerOrHoldingTheMouse) {
  under->SetCursor(crSizeAll);
  over->SetCursor(crHandPoint);
  drive.MouseMove(15, 15);
  EXPECT_EQ(drive.CursorShown(), crSizeAll);
  drive.MouseMove(45, 25);
  EXPECT_EQ(drive.CursorShown(), crHandPoint);
  drive.MouseMove(150, 90);
  EXPECT_EQ(drive.CursorShown(), crDefault);
  drive.MouseMove(15, 15);
  drive.MouseDown(15, 15);
  drive.MouseMove(45, 25);  // dragging over the other label keeps the dragged one's cursor
  EXPECT_EQ(drive.CursorShown(), crSizeAll);
  drive.MouseUp(45, 25);
  EXPECT_EQ(drive.CursorShown(), crHandPoint);
}

TEST_F(MouseTest, HintsShowOnlyForControlsThatShowThem) {
  over->SetHint("Close");
  EXPECT_EQ(drive.HintAt(45, 25), "");
  over->SetShowHint(true);
  EXPECT_EQ(drive.HintAt(45, 25), "Close");
  EXPECT_EQ(drive.HintAt(15, 15), "");
}

}  // namespace
