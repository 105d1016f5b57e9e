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
