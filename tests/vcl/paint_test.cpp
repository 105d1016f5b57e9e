// How a form paints its controls: order, clipping, what Repaint paints at once, the shape.
#include <algorithm>
#include <fstream>

#include "tests/vcl/GuiTest.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/gui/FormInternals.h"

namespace {

using namespace vcl;
using vcltest::Journal;

// A control that logs its painting and fills all of its area with one colour.
class Probe : public TGraphicControl {
 public:
  Probe(TForm* form, Journal& log, std::string name, TRect bounds, TColor color)
      : TGraphicControl(form), m_log(log), m_name(std::move(name)), m_color(color) {
    SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  }

 protected:
  void Paint(TCanvas& canvas) override {
    m_log.Add(m_name);
    canvas.Brush()->SetColor(m_color);
    canvas.FillRect(ClientRect());
  }

 private:
  Journal& m_log;
  std::string m_name;
  TColor m_color;
};

TColor At(const TBitmap& frame, int x, int y) {
  const std::uint8_t* p = frame.ScanLine(y) + 3 * x;
  return ColorFromRGB(p[2], p[1], p[0]);
}

class PaintTest : public vcltest::GuiTest {
 protected:
  PaintTest() : form(vcltest::NewForm(120, 80, clBlue)), drive(*form) {}
  vcltest::FormPtr form;
  FormDriver drive;
  Journal log;
};

TEST_F(PaintTest, RepaintOfAnOpaquePaintBoxPaintsItThenTheLaterControlsClippedToItAtOnce) {
  new Probe(form.get(), log, "below", Bounds(0, 0, 120, 80), clGray);
  auto* pb = new TPaintBox(form.get());
  pb->SetBounds(10, 10, 60, 40);
  pb->SetControlStyle(pb->ControlStyle() | csOpaque);
  new Probe(form.get(), log, "inside", Bounds(20, 20, 10, 10), clLime);
  new Probe(form.get(), log, "across", Bounds(60, 40, 30, 30), clYellow);
  (new Probe(form.get(), log, "hidden", Bounds(20, 20, 10, 10), clWhite))->Hide();
  new Probe(form.get(), log, "elsewhere", Bounds(100, 0, 10, 10), clWhite);
  drive.ProcessEvents();
  form->Update();
  log.Take();
  // The paint box paints only its left half: nothing under it is erased first.
  pb->OnPaint = [&](TObject*) {
    log.Add("pb");
    pb->Canvas()->Brush()->SetColor(clRed);
    pb->Canvas()->FillRect(Rect(0, 0, 30, 40));
  };
  const int before = drive.FramesPresentedAtOnce();
  pb->Repaint();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"pb", "inside", "across"}));
  EXPECT_EQ(drive.FramesPresentedAtOnce(), before + 1);
  const TBitmap& frame = drive.Frame();
  EXPECT_EQ(At(frame, 15, 15), clRed);
  EXPECT_EQ(At(frame, 65, 15), clGray);    // right half of the box: left as it was
  EXPECT_EQ(At(frame, 25, 25), clLime);    // over the box
  EXPECT_EQ(At(frame, 65, 45), clYellow);  // the part of "across" inside the box
  EXPECT_EQ(At(frame, 75, 55), clYellow);  // outside the box: from the earlier full paint
}

TEST_F(PaintTest, RepaintPaintsOnlyTheRepaintedAreaAndInvalidateWaitsForTheLoop) {
  auto* pb = new TPaintBox(form.get());
  pb->SetBounds(0, 0, 120, 80);
  pb->SetControlStyle(pb->ControlStyle() | csOpaque);
  int paints = 0;
  pb->OnPaint = [&](TObject*) { ++paints; };
  drive.ProcessEvents();
  paints = 0;
  pb->Invalidate();
  EXPECT_EQ(paints, 0);
  drive.ProcessEvents();
  EXPECT_EQ(paints, 1);
  pb->Repaint();
  EXPECT_EQ(paints, 2);
}

TEST_F(PaintTest, ControlsPaintInPlacementOrderOverTheFormsColour) {
  new Probe(form.get(), log, "first", Bounds(0, 0, 50, 50), clRed);
  new Probe(form.get(), log, "second", Bounds(25, 25, 50, 50), clLime);
  form->Repaint();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(At(drive.Frame(), 10, 10), clRed);
  EXPECT_EQ(At(drive.Frame(), 30, 30), clLime);
  EXPECT_EQ(At(drive.Frame(), 100, 70), clBlue);
}

TEST_F(PaintTest, TransparentLabelsPaintOnlyTheirGlyphs) {
  auto* glyphs = new TLabel(form.get());
  glyphs->SetTransparent(true);
  glyphs->Font()->SetColor(clRed);
  glyphs->Font()->SetStyle(fsBold);
  glyphs->Font()->SetHeight(-16);
  glyphs->SetCaption("HHHH");
  auto* filled = new TLabel(form.get());
  filled->SetTop(40);
  filled->SetColor(clWhite);
  filled->SetCaption("H");
  form->Repaint();
  int red = 0, blue = 0;
  for (int y = 0; y < glyphs->Height(); ++y)
    for (int x = 0; x < glyphs->Width(); ++x) {
      red += At(drive.Frame(), x, y) == clRed;
      blue += At(drive.Frame(), x, y) == clBlue;
    }
  EXPECT_GT(red, 20);   // the strokes
  EXPECT_GT(blue, 20);  // between them, the form
  EXPECT_EQ(At(drive.Frame(), filled->Left() + filled->Width() - 1, 40), clWhite);
}

TEST_F(PaintTest, AutoSizedLabelsFitTheirTextAndRightJustifiedOnesKeepTheirRightEdge) {
  auto* left = new TLabel(form.get());
  auto* right = new TLabel(form.get());
  auto* fixed = new TLabel(form.get());
  right->SetAlignment(taRightJustify);
  right->SetBounds(10, 30, 100, 14);
  fixed->SetAutoSize(false);
  fixed->SetBounds(0, 60, 129, 13);
  for (TLabel* l : {left, right, fixed}) l->SetCaption("FP Arithmetic Errors:");
  const int width = left->Canvas()->TextWidth("FP Arithmetic Errors:");
  EXPECT_EQ(left->Width(), width);
  EXPECT_EQ(left->Left(), 0);
  EXPECT_EQ(right->Width(), width);
  EXPECT_EQ(right->Left() + right->Width(), 110);
  EXPECT_EQ(fixed->Width(), 129);
  EXPECT_EQ(fixed->Height(), 13);
  left->SetCaption("0");
  EXPECT_LT(left->Width(), width);
}

TEST_F(PaintTest, TahomaCellHeightsMatchTheDesignSizes) {
  if (!std::ifstream("/usr/share/wine/fonts/tahomabd.ttf"))
    GTEST_SKIP() << "fonts-wine is not installed";
  TLabel label(form.get());
  label.Font()->SetName("Tahoma");
  label.Font()->SetStyle(fsBold);
  struct Case {
    int height, cell;
  };
  for (Case c : {Case{-11, 13}, Case{-12, 14}, Case{-13, 16}, Case{-16, 19}}) {
    label.Font()->SetHeight(c.height);
    label.SetCaption("Processors: " + std::to_string(c.height));
    EXPECT_EQ(label.Height(), c.cell) << c.height;
  }
}

// A bold face must show as bold: 2 px stems where the regular face has 1, and clearly more
// ink, at every size the window uses. fonts-wine's Tahoma Bold is bold in name only (its
// outlines are the regular ones, spaced wider), so it has to be struck twice; a face with
// real bold outlines (DejaVu Sans Bold) must not be.
TEST_F(PaintTest, BoldTextHasTwoPixelStemsWhetherTheBoldFaceIsRealOrNot) {
  auto* label = new TLabel(form.get());
  label->SetColor(clWhite);
  label->Font()->SetColor(clBlack);
  struct Look {
    long ink = 0;  // darkness summed over the label, in whole pixels
    int stem = 0;  // the most mostly-dark pixels side by side in one row
  };
  auto draw = [&](const char* family, int px, TFontStyles style, const std::string& text) {
    label->Font()->SetName(family);
    label->Font()->SetHeight(-px);
    label->Font()->SetStyle(style);
    label->SetCaption(text);
    form->Repaint();
    Look look;
    long darkness = 0;
    for (int y = 0; y < label->Height(); ++y)
      for (int x = 0, run = 0; x < label->Width(); ++x) {
        const int dark = 255 - drive.Frame().ScanLine(y)[3 * x];
        darkness += dark;
        run = dark >= 160 ? run + 1 : 0;
        look.stem = std::max(look.stem, run);
      }
    look.ink = darkness / 255;
    return look;
  };
  struct Case {
    const char* family;
    const char* boldFile;  // the case is left out when this is not installed
    int px;
  };
  const char* const tahoma = "/usr/share/wine/fonts/tahomabd.ttf";
  const char* const dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  for (Case c : {Case{"Tahoma", tahoma, 11}, Case{"Tahoma", tahoma, 12}, Case{"Tahoma", tahoma, 13},
                 Case{"Tahoma", tahoma, 16}, Case{"DejaVu Sans", dejavu, 13}}) {
    if (!std::ifstream(c.boldFile)) continue;
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.px) + " px");
    const Look regular = draw(c.family, c.px, 0, "Hill");
    const Look bold = draw(c.family, c.px, fsBold, "Hill");
    EXPECT_GT(bold.ink * 10, regular.ink * 14);
    EXPECT_EQ(draw(c.family, c.px, fsBold, "l").stem, 2);
  }
  if (!std::ifstream(tahoma)) return;
  // Bold Tahoma is drawn in the bold face's own advances: the widths the window's layout has.
  draw("Tahoma", 12, fsBold, "Processors: ?");
  EXPECT_EQ(label->Width(), 80);
  draw("Tahoma", 13, fsBold, "AutoShutdown");
  EXPECT_EQ(label->Width(), 97);
}

// The window's shape: every pixel of exactly the see-through colour is a hole, also when a
// frame has nothing else.
TEST_F(PaintTest, TheShapeFollowsEveryFrameAndNeverLiftsWhenNothingShows) {
  form->SetColor(clBlack);
  form->SetTransparentColor(true);
  form->Repaint();
  EXPECT_EQ(drive.SeeThroughPixels(), 120L * 80);  // all holes: still shaped
  auto* pb = new TPaintBox(form.get());
  pb->SetBounds(0, 0, 120, 80);
  pb->SetControlStyle(pb->ControlStyle() | csOpaque);
  pb->OnPaint = [&](TObject*) {
    pb->Canvas()->Brush()->SetColor(ColorFromRGB(1, 1, 1));  // one step above black shows
    pb->Canvas()->FillRect(Rect(10, 10, 30, 20));
  };
  pb->Repaint();
  EXPECT_EQ(drive.SeeThroughPixels(), 120L * 80 - 200);
  form->SetTransparentColor(false);
  EXPECT_EQ(drive.SeeThroughPixels(), -1);
}

TEST(VisibleSpans, CoverExactlyThePixelsThatAreNotTheKeyInBands) {
  // 6 x 4: rows 0 and 1 alike, row 2 with two runs, row 3 all key (magenta).
  const char* rows[] = {"..##..", "..##..", "#.##.#", "......"};
  TBitmap frame;
  frame.SetSize(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      frame.Canvas()->SetPixel(x, y, rows[y][x] == '#' ? clLime : clFuchsia);
  std::vector<TRect> rects;
  EXPECT_EQ(detail::VisibleSpans(frame, clFuchsia, rects), 24 - 8);
  EXPECT_EQ(rects, (std::vector<TRect>{Rect(2, 0, 4, 2), Rect(0, 2, 1, 3), Rect(2, 2, 4, 3),
                                       Rect(5, 2, 6, 3)}));
  EXPECT_EQ(detail::VisibleSpans(frame, clLime, rects), 8);
  EXPECT_EQ(rects.size(), 5u);  // row 0/1 band of two runs, row 2 of two, row 3 of one
}

}  // namespace
