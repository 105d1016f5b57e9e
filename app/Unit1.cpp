// TForm1's construction and start-up, its window events and the globals of the unit.
#include "app/Unit1.h"

#include "app/Monitor.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"
#include "vcl/Windows.h"

using namespace vcl;

TForm1* Form1 = nullptr;
bool LensBusy = false;
std::int32_t LastErrorTotal = 1;

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  CreateComponents();
}

// OnDestroy normally runs before destruction begins (the owner frees the form); a plain
// delete still runs it here, while every field of this class is intact.
TForm1::~TForm1() {
  BeforeDestruction();
}

void TForm1::FormCreate(TObject* Sender) {
  // Redraw the lens also when the application as a whole becomes active again.
  Application->OnActivate = Closure(this, &TForm1::FormActivate);
  WriteLog("Dravenkel started!");

  // Fit the window and the paint box to the skin picture.
  SetWidth(im->Width());
  SetHeight(im->Height());
  pb->SetTop(0);
  pb->SetLeft(0);
  pb->SetWidth(im->Width());
  pb->SetHeight(im->Height());
  pb->SetControlStyle(pb->ControlStyle() | csOpaque);
  Form1->SetHeight(pb->Height());

  FrameBitmap = new TBitmap;
  FrameBitmap->SetWidth(pb->Width());
  FrameBitmap->SetHeight(pb->Height());
  FrameBitmap->SetPixelFormat(pf24bit);
  ScreenBitmap = new TBitmap;
  ScreenBitmap->SetWidth(Screen->Width());
  ScreenBitmap->SetHeight(Screen->Height());
  ScreenBitmap->SetPixelFormat(pf24bit);
  FrameBitmap->Canvas()->Draw(0, 0, im->Picture()->Graphic());

  // At most MaxProcessors: a larger machine is checked on its first 128 processors.
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  ProcessorCount = info.dwNumberOfProcessors;
  Label1->SetCaption("Processors: " + IntToStr(ProcessorCount));
  Label6->SetCaption("Processors: " + IntToStr(ProcessorCount));

  RestoreSettings(Sender);
  LoadReferenceData();
  StartWorkers();
}

void TForm1::LoadReferenceData() {
  // Without a table the checks of that kind run empty, and the window's zeros would claim
  // a clean processor: the log says so. Out of memory, the user is told and the run ends.
  TRunState::LoadReferenceData(LoggingLoadHooks([](const std::string&, bool allocation) {
    if (!allocation) return;
    ShowMessage("Allocate Memory Error!");
    Application->Terminate();
  }));
}

void TForm1::FormDeactivate(TObject*) {
  Application->RestoreTopMosts();
}
