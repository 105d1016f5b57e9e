// Dravenkel's entry point: the application object, the one window, the event loop.
#include "app/Unit1.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

int main() {
  using namespace vcl;
  try {
    Application->Initialize();
    Application->SetTitle("Dravenkel");
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& E) {
    Application->ShowException(E);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  return 0;
}
