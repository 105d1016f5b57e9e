// Message dialogs and the screen's size on Qt 6.
// [X] MessageDlg: icon and caption by type, buttons as asked; closing it otherwise gives mrCancel
// [X] ShowMessage: captioned with the application's title; error box: critical icon, caption
// [X] modal over the main form (its child, kept above it); timers tick in their loop
// [X] ScreenSize: the primary screen in device pixels; 0 x 0 when there is none
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "vcl/Forms.h"
#include "vcl/gui/FormInternals.h"
#include "vcl/qt/QtOutside.h"

namespace vcl {
namespace {

QWidget* DialogParent() {
  return static_cast<QWidget*>(FormAccess::DialogParent());
}

int Exec(QMessageBox& box) {
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec();
}

}  // namespace

int QtOutside::MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
  native::EnsureEventLoop();
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption = QString::fromStdString(Application->Title());
  switch (type) {
    case mtWarning:
      icon = QMessageBox::Warning, caption = "Warning";
      break;
    case mtError:
      icon = QMessageBox::Critical, caption = "Error";
      break;
    case mtInformation:
      icon = QMessageBox::Information, caption = "Information";
      break;
    case mtConfirmation:
      icon = QMessageBox::Question, caption = "Confirmation";
      break;
    case mtCustom:
      break;
  }
  QMessageBox box(icon, caption, QString::fromStdString(msg), QMessageBox::NoButton,
                  DialogParent());
  struct Choice {
    TMsgDlgBtn button;
    QMessageBox::StandardButton qt;
    int result;
  };
  static const Choice choices[] = {
      {mbYes, QMessageBox::Yes, mrYes},
      {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},
      {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort},
      {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore},
  };
  if (buttons == 0) buttons = MsgButtons({mbOK});
  std::vector<std::pair<QAbstractButton*, int>> results;
  for (const Choice& c : choices)
    if (buttons & (1u << c.button)) results.emplace_back(box.addButton(c.qt), c.result);
  if (!(buttons & (1u << mbCancel))) {
    // Escape and the window's close button answer "cancelled", a result no button gives.
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->hide();
    box.setEscapeButton(cancel);
  }
  Exec(box);
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  return mrCancel;
}

void QtOutside::ShowMessage(const std::string& msg) {
  native::EnsureEventLoop();
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(Application->Title()),
                  QString::fromStdString(msg), QMessageBox::Ok, DialogParent());
  Exec(box);
}

void QtOutside::ShowErrorBox(const std::string& caption, const std::string& msg) {
  native::EnsureEventLoop();
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                  QString::fromStdString(msg), QMessageBox::Ok, DialogParent());
  Exec(box);
}

TScreenSize QtOutside::ScreenSize() {
  native::EnsureEventLoop();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  QRect g = screen->geometry();
  double ratio = screen->devicePixelRatio();
  return {int(std::lround(g.width() * ratio)), int(std::lround(g.height() * ratio))};
}

}  // namespace vcl
