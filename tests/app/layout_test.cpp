// The form resource: the window's properties, the controls' creation order (paint order and
// who gets the mouse), the label pairs' geometry, fonts and colours, and the event bindings.
#include "FormFixture.h"

namespace {

using apptest::FormTest;
using namespace vcl;

const TColor Shadow = 65793;  // RGB(1, 1, 1)

TEST_F(FormTest, TheWindowIsBorderlessOnTopTranslucentAndBlackIsSeeThrough) {
  TForm1& f = Create();
  EXPECT_EQ(f.BorderStyle(), bsNone);
  EXPECT_EQ(f.FormStyle(), fsStayOnTop);
  EXPECT_EQ(f.Position(), poScreenCenter);
  EXPECT_TRUE(f.AlphaBlend());
  EXPECT_EQ(f.AlphaBlendValue(), 200);
  EXPECT_TRUE(f.TransparentColor());
  EXPECT_EQ(f.TransparentColorValue(), clBlack);
  EXPECT_EQ(f.Color(), clBlack);
  EXPECT_EQ(f.Caption(), "Dravenkel");
  EXPECT_EQ(ColorRed(Shadow) + ColorGreen(Shadow) + ColorBlue(Shadow), 3);
}

TEST_F(FormTest, ControlsAreCreatedInTheResourcesOrder) {
  TForm1& f = Create();
  const std::vector<std::string> order = {
      "im",           "pb",           "Label1",  "Label2",  "Label3",  "Label4",
      "Label5",       "Label6",       "Label7",  "Label8",  "Label9",  "Label10",
      "Label11",      "Label12",      "Label13", "Label14", "Label15", "Label16",
      "SpeedButton1", "SpeedButton2", "lbut1",   "lbut2",   "lbut3",   "lbut4",
      "lb5",          "lb6",          "lb7",     "lb8",     "lb9",     "lb10"};
  std::vector<std::string> created;
  for (int i = 0; i < f.ControlCount(); ++i) created.push_back(f.Controls(i)->Name());
  EXPECT_EQ(created, order);
  EXPECT_FALSE(f.im->Visible());
  EXPECT_EQ(f.im->Width(), 269);
  EXPECT_EQ(f.im->Height(), 202);
}

// Where every label and speed button stands and how large it is, as the form resource lays
// them out. A label that sizes itself takes the size of its text: as high as the design,
// exactly as wide as its text measures, which this desktop's Tahoma makes up to 2 pixels
// narrower or wider than the design's. Start-up moves none of them and rewrites only the
// processor count's text.
TEST_F(FormTest, LabelsAndSpeedButtonsStandAtTheirRectangles) {
  struct Place {
    const char* name;
    TRect bounds;
    bool fitsText;
  } layout[] = {
      {"Label1", Bounds(32, 32, 80, 14), true},
      {"Label2", Bounds(32, 67, 129, 13), false},
      {"Label3", Bounds(32, 78, 129, 13), false},
      {"Label4", Bounds(176, 67, 24, 14), true},
      {"Label5", Bounds(176, 78, 24, 14), true},
      {"Label6", Bounds(31, 31, 80, 14), true},
      {"Label7", Bounds(31, 66, 129, 13), false},
      {"Label8", Bounds(175, 66, 24, 14), true},
      {"Label9", Bounds(31, 77, 129, 13), false},
      {"Label10", Bounds(175, 77, 24, 14), true},
      {"Label11", Bounds(16, 216, 233, 19), false},
      {"Label12", Bounds(16, 241, 233, 19), false},
      {"Label13", Bounds(15, 215, 233, 19), false},
      {"Label14", Bounds(15, 240, 233, 19), false},
      {"Label15", Bounds(17, 267, 233, 19), false},
      {"Label16", Bounds(16, 266, 233, 19), false},
      {"SpeedButton1", Bounds(194, 24, 23, 21), false},
      {"SpeedButton2", Bounds(223, 24, 23, 21), false},
      {"lbut1", Bounds(34, 131, 54, 16), true},
      {"lbut2", Bounds(32, 128, 54, 16), true},
      {"lbut3", Bounds(144, 131, 66, 16), true},
      {"lbut4", Bounds(141, 128, 66, 16), true},
      {"lb5", Bounds(34, 153, 40, 16), true},
      {"lb6", Bounds(32, 150, 40, 16), true},
      {"lb7", Bounds(144, 153, 34, 16), true},
      {"lb8", Bounds(141, 150, 34, 16), true},
      {"lb9", Bounds(34, 109, 97, 16), true},
      {"lb10", Bounds(32, 106, 97, 16), true},
  };
  auto text = [](const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) +
           "x" + std::to_string(r.Height());
  };
  auto check = [&](TForm& form, const char* when) {
    for (const Place& p : layout) {
      SCOPED_TRACE(std::string(p.name) + " " + when);
      TControl* c = nullptr;
      for (int i = 0; i < form.ControlCount(); ++i)
        if (form.Controls(i)->Name() == p.name) c = form.Controls(i);
      ASSERT_NE(c, nullptr);
      const TRect b = c->BoundsRect();
      if (!p.fitsText) {
        EXPECT_EQ(text(b), text(p.bounds));
        continue;
      }
      auto* label = static_cast<TLabel*>(c);
      TCanvas& canvas = *label->Canvas();
      canvas.Font()->Assign(*label->Font());
      const int width = canvas.TextWidth(label->Caption());
      EXPECT_EQ(text(b), text(Bounds(p.bounds.Left, p.bounds.Top, width, p.bounds.Height())));
      if (label->Caption() != "Processors: 1") {
        EXPECT_LE(std::abs(width - p.bounds.Width()), 2) << text(b);
      }
    }
  };
  {
    TForm1 resource(nullptr);  // the form resource alone: no start-up
    check(resource, "in the resource");
  }
  check(Create(), "after start-up");
}

// Every text is a shadow label and a face label drawn over it, offset by a fixed step.
TEST_F(FormTest, LabelPairsShadowThenFaceInTahomaBold) {
  TForm1& f = Create();
  struct Pair {
    TLabel* shadow;
    TLabel* face;
    int dx, dy;  // face minus shadow, at rest
    int px;
  } pairs[] = {
      {f.Label1, f.Label6, -1, -1, 12},   {f.Label2, f.Label7, -1, -1, 12},
      {f.Label3, f.Label9, -1, -1, 12},   {f.Label4, f.Label8, -1, -1, 12},
      {f.Label5, f.Label10, -1, -1, 12},  {f.Label11, f.Label13, -1, -1, 16},
      {f.Label12, f.Label14, -1, -1, 16}, {f.Label15, f.Label16, -1, -1, 16},
      {f.lb9, f.lb10, -2, -3, 13},        {f.lbut1, f.lbut2, -2, -3, 13},
      {f.lb5, f.lb6, -2, -3, 13},         {f.lbut3, f.lbut4, -3, -3, 13},
      {f.lb7, f.lb8, -3, -3, 13},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.face->Name());
    EXPECT_EQ(p.face->Caption(), p.shadow->Caption());
    EXPECT_EQ(p.face->Left() - p.shadow->Left(), p.dx);
    EXPECT_EQ(p.face->Top() - p.shadow->Top(), p.dy);
    EXPECT_EQ(p.shadow->Font()->Color(), Shadow);
    EXPECT_EQ(p.face->Font()->Color(), clRed);
    for (TLabel* l : {p.shadow, p.face}) {
      EXPECT_EQ(l->Font()->Name(), "Tahoma");
      EXPECT_EQ(l->Font()->Style(), fsBold);
      EXPECT_EQ(l->Font()->Height(), -p.px);
      EXPECT_TRUE(l->Transparent());
      EXPECT_FALSE(l->WordWrap());
    }
  }
  // The about panel lies below the skin, out of view until the window grows.
  for (TLabel* l : {f.Label11, f.Label12, f.Label13, f.Label14, f.Label15, f.Label16})
    EXPECT_GT(l->Top(), f.Height());
  EXPECT_EQ(f.Label12->Caption(), DRAVENKEL_MAKER_LINE);
  EXPECT_EQ(f.Label16->Caption(), DRAVENKEL_WEB_ADDRESS);
  EXPECT_EQ(f.SpeedButton1->Font()->Height(), -11);
  EXPECT_EQ(f.SpeedButton2->Caption(), "X");
  EXPECT_EQ(f.SpeedButton1->Hint(), "Minimize");
}

// The mouse goes to the topmost control: the face of a pair, the drag surfaces' handlers on
// the skin and status texts, the commands on their labels and buttons.
TEST_F(FormTest, EventsAreBoundToTheControlsTheMouseReaches) {
  TForm1& f = Create();
  FormDriver drive(f);
  struct Probe {
    int x, y;
    TControl* target;
    TCursor cursor;
  } probes[] = {
      {5, 190, f.pb, crSizeAll},        {33, 33, f.Label6, crSizeAll},
      {150, 70, f.Label7, crSizeAll},   {178, 80, f.Label10, crSizeAll},
      {36, 110, f.lb10, crHandPoint},   {34, 131, f.lbut2, crHandPoint},
      {145, 131, f.lbut4, crHandPoint}, {36, 153, f.lb6, crHandPoint},
      {150, 156, f.lb8, crHandPoint},   {200, 30, f.SpeedButton1, crHandPoint},
  };
  for (const Probe& p : probes) {
    drive.MouseMove(p.x, p.y);
    EXPECT_EQ(drive.MouseTarget(), p.target) << p.x << "," << p.y;
    EXPECT_EQ(drive.CursorShown(), p.cursor) << p.x << "," << p.y;
  }
  for (TControl* c : std::initializer_list<TControl*>{f.im, f.pb, f.Label6, f.Label7, f.Label8,
                                                      f.Label9, f.Label10, f.Label13, f.Label14})
    EXPECT_TRUE(c->OnMouseDown && c->OnMouseMove && c->OnMouseUp) << c->Name();
  for (TControl* c :
       std::initializer_list<TControl*>{f.lbut1, f.lbut2, f.lbut3, f.lbut4, f.lb5, f.lb6, f.lb7,
                                        f.lb8, f.lb9, f.lb10, f.SpeedButton1, f.SpeedButton2})
    EXPECT_TRUE(c->OnClick && c->OnMouseEnter && c->OnMouseLeave) << c->Name();
  EXPECT_TRUE(bool(f.Label16->OnClick));
  EXPECT_FALSE(f.Label16->OnMouseDown || f.Label16->OnMouseEnter);
  EXPECT_TRUE(bool(f.pb->OnPaint));
  EXPECT_EQ(drive.HintAt(234, 34), "Close");
}

// A click on either label of a toggle pair runs the same command.
TEST_F(FormTest, EitherLabelOfAPairClicksItsCommand) {
  TForm1& f = Create();
  FormDriver drive(f);
  // The shadow's strip right of and below its face at rest.
  const TRect face = f.lb10->BoundsRect();
  drive.MouseMove(face.Right, face.Bottom);
  EXPECT_EQ(drive.MouseTarget(), f.lb9);
  drive.Click(face.Right, face.Bottom);
  EXPECT_EQ(f.lb10->Tag(), 1);
  drive.Click(f.lb10->Left() + 3, f.lb10->Top() + 3);
  EXPECT_EQ(f.lb10->Tag(), 0);
  EXPECT_EQ(f.lb10->BoundsRect(), face);
}

}  // namespace
