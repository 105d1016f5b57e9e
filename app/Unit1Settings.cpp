// The two stored switches, AutoShutdown and Autorun: their commands store the new state at
// once, and start-up replays the command of each switch found on. Every operation uses a
// registry object of its own, and every registry error is swallowed.
#include <string>

#include "app/Unit1.h"
#include "ui/ToggleButton.h"
#include "vcl/Registry.h"

using namespace vcl;

namespace {
const char* const SettingsKey = "Software\\Zemblux\\DravenKel";
const char* const AutoShutdownValue = "AutoShutdown";
const char* const RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const RunValue = "DravenKel";
}  // namespace

void TForm1::lb9Click(TObject*) {
  ui::PressToggle(*lb10, *lb10);
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  try {
    reg.OpenKey(SettingsKey, true);
    reg.WriteInteger(AutoShutdownValue, lb10->Tag());
    reg.CloseKey();
  } catch (...) {
  }
}

void TForm1::lbut2Click(TObject*) {
  const std::string exeName = Application->ExeName();
  const ui::TogglePress press = ui::Press(lbut2->Tag());
  lbut2->SetTag(press.State);
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  // Both ways the old entry goes first, so switching on always replaces it.
  try {
    reg.OpenKey(RunKey, true);
    reg.DeleteValue(RunValue);
    reg.CloseKey();
  } catch (...) {
  }
  lbut2->SetLeft(lbut2->Left() + press.Shift);
  lbut2->SetTop(lbut2->Top() + press.Shift);
  if (press.State == 1) {
    try {
      reg.OpenKey(RunKey, true);
      reg.WriteString(RunValue, exeName);
      reg.CloseKey();
    } catch (...) {
    }
  }
}

void TForm1::RestoreSettings(TObject* Sender) {
  RestoreAutoShutdown(Sender);
  RestoreAutorun(Sender);
}

void TForm1::RestoreAutoShutdown(TObject* Sender) {
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  try {
    reg.OpenKey(SettingsKey, true);
    int value = 0;
    try {
      value = reg.ReadInteger(AutoShutdownValue);
    } catch (...) {
    }
    reg.CloseKey();
    if (value != 0) lb9Click(Sender);
  } catch (...) {
  }
}

void TForm1::RestoreAutorun(TObject* Sender) {
  TRegistry reg;
  reg.RootKey = HKEY_CURRENT_USER;
  try {
    reg.OpenKey(RunKey, true);
    std::string path;
    try {
      path = reg.ReadString(RunValue);
    } catch (...) {
    }
    reg.CloseKey();
    if (!path.empty()) lbut2Click(Sender);
  } catch (...) {
  }
}
