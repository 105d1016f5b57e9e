// The lens: every rendering refills the frame from the skin, reads the desktop beneath the
// window into ScreenBitmap, composes the two (ui/LensKernel.h) and shows the frame at once.
// Also the form events that render: show, activation and custom alignment.
#include <chrono>

#include "app/ScopeExit.h"
#include "app/Unit1.h"
#include "ui/LensKernel.h"
#include "ui/LensNoise.h"

using namespace vcl;

namespace {

// The pixels of a bitmap as the kernel sees them; empty for an empty bitmap.
ui::Pixels24 View(TBitmap& bitmap) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return {};
  return {bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.Stride()};
}

}  // namespace

ui::LensRandom& ui::LensNoise() {
  static LensRandom random(
      std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  return random;
}

void TForm1::RenderLens() {
  if (LensBusy) return;
  // Between start-up and FormDestroy only; there is nothing to render outside that time.
  if (!FrameBitmap || !ScreenBitmap) return;
  LensBusy = true;
  // Clear also when a step fails: a stuck flag would freeze the lens for the rest of the run.
  ScopeExit clear([] { LensBusy = false; });

  const ui::Pixels24 frame = View(*FrameBitmap);
  const ui::Pixels24 screen = View(*ScreenBitmap);
  ui::StretchSkin(View(*im->Picture()->Bitmap()), frame);

  const ui::LensWindow window{Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height()};
  // Only the part of the window inside ScreenBitmap can be read: the screen may have grown
  // since start-up. Sources outside it sample its edges.
  const ui::LensWindow area = ui::LensCaptureArea(window, screen.Width, screen.Height);
  bool captured = true;
  if (area.Width > 0 && area.Height > 0)
    captured = outside().CaptureScreen(Handle(), area.Left, area.Top, area.Width, area.Height,
                                       screen.Row(area.Top) + 3 * area.Left, screen.Stride);
  // Where the screen cannot be read (the seam says so once on stderr) the lens shows the
  // bare skin: noise over a stale or never-filled capture would show nothing true.
  if (captured) ui::ComposeLensNoise(frame, screen, window, ui::LensNoise());

  FrameBitmap->Canvas()->SetCopyMode(cmSrcCopy);
  pb->Repaint();
}

void TForm1::pbPaint(TObject*) {
  if (FrameBitmap) pb->Canvas()->Draw(0, 0, FrameBitmap);
}

void TForm1::FormShow(TObject*) {
  RenderLens();
}

void TForm1::FormActivate(TObject*) {
  RenderLens();
}

void TForm1::FormAlignPosition(TObject*, TControl*, int&, int&, int&, int&, TRect&) {
  RenderLens();
}
