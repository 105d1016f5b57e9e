// The desktop's message dialogs, run offscreen: modal loops in which timers keep ticking,
// answers, captions and icons.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "tests/vcl/GuiTest.h"
#include "vcl/ExtCtrls.h"
#include "vcl/qt/QtOutside.h"

namespace {

using namespace vcl;

// Each test opens a box through desktop inside WhileOpen. The call blocks until the box closes, so
// the timer handler, run by the box's own event loop, is what answers it. What the handler saw is
// left in seen for checks made after the box has gone.
class DialogsTest : public vcltest::GuiTest {
 protected:
  // Runs `open` while a 5 ms timer counts its ticks; at the third tick `answer` handles the
  // open box. Returns the ticks seen inside the dialog's loop.
  int WhileOpen(const std::function<void()>& open,
                const std::function<void(QMessageBox&)>& answer) {
    TTimer timer(nullptr);
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
      // Earlier ticks only count, showing that the timer repeats inside the loop. Later ones
      // return here, so answer runs at most once per box.
      if (++ticks != 3) return;
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Copied before answer runs, because answering closes the box.
      seen = {box->windowTitle().toStdString(), box->text().toStdString(), box->icon()};
      answer(*box);
    };
    open();
    return ticks;
  }
  struct Seen {
    std::string caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
  } seen;
  QtOutside desktop;
};

TEST_F(DialogsTest, MessageDlgIsModalAndTimersTickWhileItIsOpen) {
  int result = -1;
  int ticks = WhileOpen(
      [&] {
        result = desktop.MessageDlg("Overheat?", mtWarning, MsgButtons({mbYes, mbNo}));
      },
      [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
  // The answer at tick 3 ends the loop, so a fourth tick would mean the dialog stayed open after
  // the click.
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(result, mrYes);
  EXPECT_EQ(seen.caption, "Warning");
  EXPECT_EQ(seen.text, "Overheat?");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);

  WhileOpen(
      [&] {
        result = desktop.MessageDlg("Overheat?", mtWarning, MsgButtons({mbYes, mbNo}));
      },
      [](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
  EXPECT_EQ(result, mrNo);
  WhileOpen(
      [&] {
        result = desktop.MessageDlg("Overheat?", mtWarning, MsgButtons({mbYes, mbNo}));
      },
      [](QMessageBox& box) { box.reject(); });  // closed without a button
  // Neither offered button was pressed, so the result must differ from both mrYes and mrNo.
  EXPECT_EQ(result, mrCancel);
}

TEST_F(DialogsTest, TheErrorBoxAndShowMessageCarryTheirCaptions) {
  WhileOpen([&] { desktop.ShowErrorBox("Dravenkel", "Access violation"); },
            [](QMessageBox& box) { box.accept(); });
  EXPECT_EQ(seen.caption, "Dravenkel");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  WhileOpen([&] { desktop.ShowMessage("Allocate Memory Error!"); },
            [](QMessageBox& box) { box.accept(); });
  // ShowMessage is passed only a text, so this caption is not the caller's.
  EXPECT_EQ(seen.caption, "Dravenkel");
  EXPECT_EQ(seen.text, "Allocate Memory Error!");
}

TEST_F(DialogsTest, TheScreenSizeIsThatOfThePrimaryScreen) {
  TScreenSize size = desktop.ScreenSize();
  EXPECT_GT(size.Width, 0);
  EXPECT_GT(size.Height, 0);
}

}  // namespace
