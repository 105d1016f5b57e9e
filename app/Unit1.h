#pragma once
// TForm1: the program's one window and its run state. Its methods live in the folder of
// their subsystem:
//   app/Unit1*.cpp          start-up, event log, monitor, automatic shutdown, settings, close
//   engine/Overheat.cpp     the Overheat! command
//   ui/Form1Layout.cpp      the form resource: every component with its properties and events
//   ui/Form1*.cpp           lens, painting, dragging, label buttons, about panel, tray
// Every method runs on the user-interface thread.
#include <cstdint>
#include <string>

#include "engine/RunState.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

namespace vcl {
class TTrayIcon;
class TImageList;
}  // namespace vcl

class TForm1 : public vcl::TForm, public TRunState {
 public:
  // Builds the components from the form resource (CreateComponents); the application's
  // CreateForm then raises OnCreate (FormCreate).
  explicit TForm1(vcl::TComponent* AOwner);
  ~TForm1() override;

  // Components, in declaration order; owned by the form, created by CreateComponents.
  vcl::TImage* im = nullptr;
  vcl::TPaintBox* pb = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TTimer* Timer1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TLabel* Label3 = nullptr;
  vcl::TLabel* Label4 = nullptr;
  vcl::TLabel* Label5 = nullptr;
  vcl::TLabel* Label6 = nullptr;
  vcl::TLabel* Label7 = nullptr;
  vcl::TLabel* Label8 = nullptr;
  vcl::TLabel* Label9 = nullptr;
  vcl::TLabel* Label10 = nullptr;
  vcl::TTrayIcon* ti = nullptr;
  vcl::TImageList* il = nullptr;
  vcl::TLabel* Label11 = nullptr;
  vcl::TLabel* Label12 = nullptr;
  vcl::TLabel* Label13 = nullptr;
  vcl::TLabel* Label14 = nullptr;
  vcl::TLabel* Label15 = nullptr;
  vcl::TLabel* Label16 = nullptr;
  vcl::TSpeedButton* SpeedButton1 = nullptr;
  vcl::TSpeedButton* SpeedButton2 = nullptr;
  vcl::TLabel* lbut1 = nullptr;
  vcl::TLabel* lbut2 = nullptr;
  vcl::TLabel* lbut3 = nullptr;
  vcl::TLabel* lbut4 = nullptr;
  vcl::TLabel* lb5 = nullptr;
  vcl::TLabel* lb6 = nullptr;
  vcl::TLabel* lb7 = nullptr;
  vcl::TLabel* lb8 = nullptr;
  vcl::TLabel* lb9 = nullptr;
  vcl::TLabel* lb10 = nullptr;

  // Run state of the window; the engine's part (processor count, reference data, workers,
  // last-seen counts) is inherited from TRunState.
  std::int32_t DragOriginX = 0;          // pointer at a press on a drag surface, in its client
  std::int32_t DragOriginY = 0;          // coordinates
  bool Dragging = false;                 // from a press on a drag surface until a release on one
  bool DesktopMoves = false;             // the desktop moves the window for this drag (Wayland)
  vcl::TBitmap* FrameBitmap = nullptr;   // owned; the lens frame, the size of pb
  vcl::TBitmap* ScreenBitmap = nullptr;  // owned; the screen beneath, the size of the screen

  // Form events.
  void FormCreate(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);
  void FormShow(vcl::TObject* Sender);
  void FormActivate(vcl::TObject* Sender);
  void FormDeactivate(vcl::TObject* Sender);
  void FormAlignPosition(vcl::TObject* Sender, vcl::TControl* Control, int& NewLeft, int& NewTop,
                         int& NewWidth, int& NewHeight, vcl::TRect& AlignRect);

  // The monitor: one tick of Timer1.
  void Timer1Timer(vcl::TObject* Sender);

  // Commands.
  void lb9Click(vcl::TObject* Sender);    // AutoShutdown
  void lbut2Click(vcl::TObject* Sender);  // Autorun
  void lbut4Click(vcl::TObject* Sender);  // Overheat!
  void lb5Click(vcl::TObject* Sender);    // About
  void lb7Click(vcl::TObject* Sender);    // Close (also lb8 and SpeedButton2)
  void Label16Click(vcl::TObject* Sender);
  void SpeedButton1Click(vcl::TObject* Sender);
  void tiClick(vcl::TObject* Sender);

  // Hover looks of the label buttons and speed buttons.
  void lb10MouseEnter(vcl::TObject* Sender);
  void lb10MouseLeave(vcl::TObject* Sender);
  void lbut2MouseEnter(vcl::TObject* Sender);
  void lbut2MouseLeave(vcl::TObject* Sender);
  void lbut4MouseEnter(vcl::TObject* Sender);
  void lbut4MouseLeave(vcl::TObject* Sender);
  void lb6MouseEnter(vcl::TObject* Sender);
  void lb6MouseLeave(vcl::TObject* Sender);
  void lb8MouseEnter(vcl::TObject* Sender);
  void lb8MouseLeave(vcl::TObject* Sender);
  void SpeedButton1MouseEnter(vcl::TObject* Sender);
  void SpeedButton1MouseLeave(vcl::TObject* Sender);
  void SpeedButton2MouseEnter(vcl::TObject* Sender);
  void SpeedButton2MouseLeave(vcl::TObject* Sender);

  // Dragging the window by its drag surfaces.
  void imMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                   int Y);
  void imMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  void imMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                 int Y);

  // The lens: composes one frame into FrameBitmap and shows it; pb's OnPaint draws it.
  void RenderLens();
  void pbPaint(vcl::TObject* Sender);

  // Whether an error asks the system to power off: lb10 (AutoShutdown) keeps its switch in
  // its Tag, 0 off and 1 on, as the registry value stores it.
  bool AutoShutdownArmed() const { return lb10->Tag() != 0; }

  // The event log and the shutdown request of app/EventLog.h and app/Monitor.h, under the
  // window's names.
  static void WriteLog(std::string message);
  static void ShutdownSystem();
  // Reads the two stored switches and replays the click of each one found on, passing
  // Sender on.
  void RestoreSettings(vcl::TObject* Sender);
  // Reads fF.dat and fI.dat (see TRunState::LoadReferenceData), logging a file that is
  // missing and telling the user when memory runs out.
  void LoadReferenceData();

 private:
  // The form resource: the form's properties and every component in creation order.
  void CreateComponents();
  void RestoreAutoShutdown(vcl::TObject* Sender);
  void RestoreAutorun(vcl::TObject* Sender);
};

// The one window; set before its construction begins.
extern TForm1* Form1;

// True while RenderLens runs: guards it against re-entry.
extern bool LensBusy;
// The grand error total the previous monitor tick saw; 1 before the first tick.
extern std::int32_t LastErrorTotal;
