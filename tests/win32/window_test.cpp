// The Win32 backend's windows under the test run's display: layered attributes and styles,
// timers that tick while a message box is open, and what a screen copy sees.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Outside.h"
#include "vcl/win32/Win32.h"

namespace {

using namespace vcl;

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();  // the desktop's Outside, as the program has it
    Application->SetTitle("Dravenkel window test");
    form = std::make_unique<TForm>(nullptr);
    form->SetCaption("Dravenkel window test");
    form->SetBorderStyle(bsNone);
    form->SetBounds(20, 20, 120, 80);  // clear of the screen's centre, where e2e clicks
  }
  HWND Hwnd() { return reinterpret_cast<HWND>(form->Handle()); }
  std::unique_ptr<TForm> form;
};

// Exactly the form's properties: alpha 200 and the colour key black, on a popup that stays on
// top and is layered.
TEST_F(WindowTest, TheFormsPropertiesAreTheLayeredWindowsAttributes) {
  form->SetFormStyle(fsStayOnTop);
  form->SetAlphaBlendValue(200);
  form->SetAlphaBlend(true);
  form->SetTransparentColorValue(clBlack);
  form->SetTransparentColor(true);
  form->Show();
  Application->ProcessMessages();
  COLORREF key = 1;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(Hwnd(), &key, &alpha, &flags));
  EXPECT_EQ(key, RGB(0, 0, 0));
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(flags, DWORD(LWA_ALPHA | LWA_COLORKEY));
  const LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_TRUE(exStyle & WS_EX_LAYERED);
  // Wine 8 on a bare X server answers HWND_TOPMOST with success but leaves WS_EX_TOPMOST off
  // here: recorded, checked on Windows.
  RecordProperty("TopMost", (exStyle & WS_EX_TOPMOST) ? "yes" : "no");
  if (!UnderWine()) {
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  }
  RECT r;
  GetWindowRect(Hwnd(), &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 80);
  form->SetTransparentColor(false);
  form->SetAlphaBlend(false);
  ASSERT_TRUE(GetLayeredWindowAttributes(Hwnd(), &key, &alpha, &flags));
  EXPECT_EQ(alpha, 255);
  EXPECT_EQ(flags, DWORD(LWA_ALPHA));
  form->SetFormStyle(fsNormal);
  EXPECT_FALSE(GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// The message box runs its own loop: the application's timers keep ticking in it.
TEST_F(WindowTest, TimersTickWhileAMessageBoxIsOpen) {
  form->Show();
  int ticks = 0, ticksWhileOpen = -1;
  bool boxSeen = false;
  TTimer counter(nullptr), closer(nullptr);
  counter.SetInterval(10);
  counter.OnTimer = [&](TObject*) { ++ticks; };
  closer.SetInterval(50);
  closer.OnTimer = [&](TObject*) {
    HWND box = FindWindowW(L"#32770", L"Dravenkel window test");
    if (!box) return;
    if (!boxSeen) {  // let the counter run a while with the box open, then close it
      boxSeen = true;
      ticksWhileOpen = ticks;
      return;
    }
    if (ticks - ticksWhileOpen < 10) return;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  counter.SetEnabled(true);
  closer.SetEnabled(true);
  ShowMessage("Timers keep ticking");
  EXPECT_TRUE(boxSeen);
  EXPECT_GE(ticks - ticksWhileOpen, 10);
  counter.SetEnabled(false);
  closer.SetEnabled(false);
}

// GetDC(0) and BitBlt SRCCOPY: Windows leaves layered windows out of the copy. Wine copies
// the screen as X shows it, layered windows included; this records which one runs here.
TEST_F(WindowTest, AScreenCopyOfTheFormsPlace) {
  form->SetColor(clRed);
  form->Show();
  for (int i = 0; i < 20; ++i) Application->ProcessMessages(), Sleep(10);
  std::uint8_t pixels[3 * 4 * 4] = {};
  ASSERT_TRUE(outside().CaptureScreen(form->Handle(), 60, 50, 4, 4, pixels, 12));
  const bool red = pixels[0] == 0 && pixels[1] == 0 && pixels[2] == 255;
  RecordProperty("LayeredWindowInScreenCopy", red ? "yes" : "no");
  std::printf("a screen copy %s the layered form\n", red ? "includes" : "leaves out");
  if (UnderWine()) {
    EXPECT_TRUE(red) << "Wine's screen copies show what X shows";
  } else {
    EXPECT_FALSE(red) << "Windows leaves layered windows out of BitBlt";
  }
}

}  // namespace
