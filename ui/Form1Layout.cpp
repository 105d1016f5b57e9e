// The form resource of TForm1: the window's properties and its 33 components in creation
// order (later controls paint over earlier ones and get the mouse first), with geometry,
// texts, fonts, colours, cursors and event bindings.
#include <memory>
#include <type_traits>
#include <variant>

#include "app/Unit1.h"
#include "ui/Pictures.h"
#include "vcl/ImgList.h"
#include "vcl/TrayIcon.h"

#ifndef DRAVENKEL_MAKER_LINE
#error "DRAVENKEL_MAKER_LINE (the about panel's year-and-maker line) is a build setting"
#endif
#ifndef DRAVENKEL_WEB_ADDRESS
#error "DRAVENKEL_WEB_ADDRESS (the maker's web address) is a build setting"
#endif

using namespace vcl;

namespace {

// Shadow labels: RGB(1, 1, 1), one step above the see-through black, so their text is drawn
// and never becomes a hole in the window.
constexpr TColor Shadow = 65793;
constexpr TColor Face = clRed;

using Notify = void (TForm1::*)(TObject*);
using Field = std::variant<TImage * TForm1::*, TPaintBox * TForm1::*, TLabel * TForm1::*,
                           TSpeedButton * TForm1::*>;

// Every component sets its own font: Tahoma, bold, `px` pixels of character height.
struct FontSpec {
  int px = 0;  // 0: the control shows no text
  TColor color = clBlack;
};

struct ControlRow {
  Field field;
  const char* name;
  int left, top, width, height;
  const char* caption = "";
  FontSpec font{};
  bool autoSize = true;  // labels: take the size of their text
  TAlignment alignment = taLeftJustify;
  TCursor cursor = crDefault;
  const char* hint = "";  // speed buttons: flat, with this hint shown
  Notify onClick = nullptr;
  Notify onEnter = nullptr;
  Notify onLeave = nullptr;
  bool drag = false;  // OnMouseDown/Move/Up = imMouseDown/Move/Up
};

const char* const MakerLine = DRAVENKEL_MAKER_LINE;
const char* const WebAddress = DRAVENKEL_WEB_ADDRESS;

// clang-format off
const ControlRow FormResource[] = {
  // The skin picture; never visible itself (so its drag events are never raised).
  {.field = &TForm1::im, .name = "im", .left = 0, .top = 0, .width = 269, .height = 202,
   .drag = true},
  // Where the lens frame is painted; placed over the whole window at start-up.
  {.field = &TForm1::pb, .name = "pb", .left = 88, .top = 97, .width = 201, .height = 105,
   .cursor = crSizeAll, .drag = true},

  // Status texts: shadows first, faces 1 px left of and above them.
  {.field = &TForm1::Label1, .name = "Label1", .left = 32, .top = 32, .width = 80, .height = 14,
   .caption = "Processors: ?", .font = {12, Shadow}},
  {.field = &TForm1::Label2, .name = "Label2", .left = 32, .top = 67, .width = 129, .height = 13,
   .caption = "FP Arithmetic Errors:", .font = {12, Shadow}, .autoSize = false,
   .alignment = taRightJustify},
  {.field = &TForm1::Label3, .name = "Label3", .left = 32, .top = 78, .width = 129, .height = 13,
   .caption = "I Arithmetic Errors:", .font = {12, Shadow}, .autoSize = false,
   .alignment = taRightJustify},
  {.field = &TForm1::Label4, .name = "Label4", .left = 176, .top = 67, .width = 24, .height = 14,
   .caption = "000", .font = {12, Shadow}},
  {.field = &TForm1::Label5, .name = "Label5", .left = 176, .top = 78, .width = 24, .height = 14,
   .caption = "000", .font = {12, Shadow}},
  {.field = &TForm1::Label6, .name = "Label6", .left = 31, .top = 31, .width = 80, .height = 14,
   .caption = "Processors: ?", .font = {12, Face}, .cursor = crSizeAll, .drag = true},
  {.field = &TForm1::Label7, .name = "Label7", .left = 31, .top = 66, .width = 129, .height = 13,
   .caption = "FP Arithmetic Errors:", .font = {12, Face}, .autoSize = false,
   .alignment = taRightJustify, .cursor = crSizeAll, .drag = true},
  {.field = &TForm1::Label8, .name = "Label8", .left = 175, .top = 66, .width = 24, .height = 14,
   .caption = "000", .font = {12, Face}, .cursor = crSizeAll, .drag = true},
  {.field = &TForm1::Label9, .name = "Label9", .left = 31, .top = 77, .width = 129, .height = 13,
   .caption = "I Arithmetic Errors:", .font = {12, Face}, .autoSize = false,
   .alignment = taRightJustify, .cursor = crSizeAll, .drag = true},
  {.field = &TForm1::Label10, .name = "Label10", .left = 175, .top = 77, .width = 24,
   .height = 14, .caption = "000", .font = {12, Face}, .cursor = crSizeAll, .drag = true},

  // The about panel, below the skin (y >= 202): out of view until About grows the window.
  {.field = &TForm1::Label11, .name = "Label11", .left = 16, .top = 216, .width = 233,
   .height = 19, .caption = "Dravenkel v.1.0", .font = {16, Shadow}, .autoSize = false,
   .alignment = taCenter},
  {.field = &TForm1::Label12, .name = "Label12", .left = 16, .top = 241, .width = 233,
   .height = 19, .caption = MakerLine, .font = {16, Shadow}, .autoSize = false,
   .alignment = taCenter},
  {.field = &TForm1::Label13, .name = "Label13", .left = 15, .top = 215, .width = 233,
   .height = 19, .caption = "Dravenkel v.1.0", .font = {16, Face}, .autoSize = false,
   .alignment = taCenter, .drag = true},
  {.field = &TForm1::Label14, .name = "Label14", .left = 15, .top = 240, .width = 233,
   .height = 19, .caption = MakerLine, .font = {16, Face}, .autoSize = false,
   .alignment = taCenter, .drag = true},
  {.field = &TForm1::Label15, .name = "Label15", .left = 17, .top = 267, .width = 233,
   .height = 19, .caption = WebAddress, .font = {16, Shadow}, .autoSize = false,
   .alignment = taCenter},
  {.field = &TForm1::Label16, .name = "Label16", .left = 16, .top = 266, .width = 233,
   .height = 19, .caption = WebAddress, .font = {16, Face}, .autoSize = false,
   .alignment = taCenter, .cursor = crHandPoint, .onClick = &TForm1::Label16Click},

  // Minimise and close.
  {.field = &TForm1::SpeedButton1, .name = "SpeedButton1", .left = 194, .top = 24, .width = 23,
   .height = 21, .caption = "__", .font = {11, Face}, .cursor = crHandPoint,
   .hint = "Minimize", .onClick = &TForm1::SpeedButton1Click,
   .onEnter = &TForm1::SpeedButton1MouseEnter, .onLeave = &TForm1::SpeedButton1MouseLeave},
  {.field = &TForm1::SpeedButton2, .name = "SpeedButton2", .left = 223, .top = 24, .width = 23,
   .height = 21, .caption = "X", .font = {11, Face}, .cursor = crHandPoint, .hint = "Close",
   .onClick = &TForm1::lb7Click, .onEnter = &TForm1::SpeedButton2MouseEnter,
   .onLeave = &TForm1::SpeedButton2MouseLeave},

  // Toggle label buttons: both labels of a pair share the click and hover handlers; the
  // face rests 2 or 3 px left of and 3 px above its shadow.
  {.field = &TForm1::lbut1, .name = "lbut1", .left = 34, .top = 131, .width = 54, .height = 16,
   .caption = "Autorun", .font = {13, Shadow}, .cursor = crHandPoint,
   .onClick = &TForm1::lbut2Click, .onEnter = &TForm1::lbut2MouseEnter,
   .onLeave = &TForm1::lbut2MouseLeave},
  {.field = &TForm1::lbut2, .name = "lbut2", .left = 32, .top = 128, .width = 54, .height = 16,
   .caption = "Autorun", .font = {13, Face}, .cursor = crHandPoint,
   .onClick = &TForm1::lbut2Click, .onEnter = &TForm1::lbut2MouseEnter,
   .onLeave = &TForm1::lbut2MouseLeave},
  {.field = &TForm1::lbut3, .name = "lbut3", .left = 144, .top = 131, .width = 66, .height = 16,
   .caption = "Overheat!", .font = {13, Shadow}, .cursor = crHandPoint,
   .onClick = &TForm1::lbut4Click, .onEnter = &TForm1::lbut4MouseEnter,
   .onLeave = &TForm1::lbut4MouseLeave},
  {.field = &TForm1::lbut4, .name = "lbut4", .left = 141, .top = 128, .width = 66, .height = 16,
   .caption = "Overheat!", .font = {13, Face}, .cursor = crHandPoint,
   .onClick = &TForm1::lbut4Click, .onEnter = &TForm1::lbut4MouseEnter,
   .onLeave = &TForm1::lbut4MouseLeave},
  {.field = &TForm1::lb5, .name = "lb5", .left = 34, .top = 153, .width = 40, .height = 16,
   .caption = "About", .font = {13, Shadow}, .cursor = crHandPoint,
   .onClick = &TForm1::lb5Click, .onEnter = &TForm1::lb6MouseEnter,
   .onLeave = &TForm1::lb6MouseLeave},
  {.field = &TForm1::lb6, .name = "lb6", .left = 32, .top = 150, .width = 40, .height = 16,
   .caption = "About", .font = {13, Face}, .cursor = crHandPoint,
   .onClick = &TForm1::lb5Click, .onEnter = &TForm1::lb6MouseEnter,
   .onLeave = &TForm1::lb6MouseLeave},
  {.field = &TForm1::lb7, .name = "lb7", .left = 144, .top = 153, .width = 34, .height = 16,
   .caption = "Close", .font = {13, Shadow}, .cursor = crHandPoint,
   .onClick = &TForm1::lb7Click, .onEnter = &TForm1::lb8MouseEnter,
   .onLeave = &TForm1::lb8MouseLeave},
  {.field = &TForm1::lb8, .name = "lb8", .left = 141, .top = 150, .width = 34, .height = 16,
   .caption = "Close", .font = {13, Face}, .cursor = crHandPoint,
   .onClick = &TForm1::lb7Click, .onEnter = &TForm1::lb8MouseEnter,
   .onLeave = &TForm1::lb8MouseLeave},
  {.field = &TForm1::lb9, .name = "lb9", .left = 34, .top = 109, .width = 97, .height = 16,
   .caption = "AutoShutdown", .font = {13, Shadow}, .cursor = crHandPoint,
   .onClick = &TForm1::lb9Click, .onEnter = &TForm1::lb10MouseEnter,
   .onLeave = &TForm1::lb10MouseLeave},
  {.field = &TForm1::lb10, .name = "lb10", .left = 32, .top = 106, .width = 97, .height = 16,
   .caption = "AutoShutdown", .font = {13, Face}, .cursor = crHandPoint,
   .onClick = &TForm1::lb9Click, .onEnter = &TForm1::lb10MouseEnter,
   .onLeave = &TForm1::lb10MouseLeave},
};
// clang-format on

void SetFont(TFont& font, const FontSpec& spec) {
  font.SetName("Tahoma");
  font.SetStyle(fsBold);
  font.SetHeight(-spec.px);
  font.SetColor(spec.color);
}

// The properties every control shares; then those of its class.
void Apply(TForm1& form, TControl& c, const ControlRow& row) {
  c.SetName(row.name);
  c.SetCursor(row.cursor);
  if (row.onClick) c.OnClick = Closure(&form, row.onClick);
  if (row.onEnter) c.OnMouseEnter = Closure(&form, row.onEnter);
  if (row.onLeave) c.OnMouseLeave = Closure(&form, row.onLeave);
  if (row.drag) {
    c.OnMouseDown = Closure(&form, &TForm1::imMouseDown);
    c.OnMouseMove = Closure(&form, &TForm1::imMouseMove);
    c.OnMouseUp = Closure(&form, &TForm1::imMouseUp);
  }
}

void Build(TForm1& form, TLabel& label, const ControlRow& row) {
  label.SetTransparent(true);
  label.SetWordWrap(false);
  label.SetAutoSize(row.autoSize);
  label.SetAlignment(row.alignment);
  label.SetBounds(row.left, row.top, row.width, row.height);
  SetFont(*label.Font(), row.font);
  label.SetCaption(row.caption);  // an auto-sized label now takes its text's size
  Apply(form, label, row);
}

void Build(TForm1& form, TSpeedButton& button, const ControlRow& row) {
  button.SetFlat(true);
  button.SetBounds(row.left, row.top, row.width, row.height);
  SetFont(*button.Font(), row.font);
  button.SetCaption(row.caption);
  button.SetHint(row.hint);
  button.SetShowHint(true);
  Apply(form, button, row);
}

void Build(TForm1& form, TImage& image, const ControlRow& row) {
  image.SetBounds(row.left, row.top, row.width, row.height);
  image.SetAutoSize(true);
  const auto& skin = ui::SkinBmp();
  image.Picture()->LoadFromMemory(skin.data(), skin.size());
  image.SetVisible(false);
  Apply(form, image, row);
}

std::unique_ptr<TBitmap> Emblem(const std::vector<std::uint8_t>& bmp) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromMemory(bmp.data(), bmp.size());
  return bitmap;
}

void Build(TForm1& form, TPaintBox& box, const ControlRow& row) {
  box.SetBounds(row.left, row.top, row.width, row.height);
  box.OnPaint = Closure(&form, &TForm1::pbPaint);
  Apply(form, box, row);
}

}  // namespace

void TForm1::CreateComponents() {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetAlphaBlend(true);
  SetAlphaBlendValue(200);
  SetTransparentColor(true);
  SetTransparentColorValue(clBlack);
  SetColor(clBlack);
  SetCaption("Dravenkel");
  // Design place and size only: the first show centres the window, start-up sizes it.
  SetLeft(0);
  SetTop(0);
  SetClientWidth(307);
  SetClientHeight(333);

  for (const ControlRow& row : FormResource) {
    std::visit(
        [&](auto field) {
          using Class = std::remove_pointer_t<std::remove_reference_t<decltype(this->*field)>>;
          auto* control = new Class(this);  // owned and placed by the form
          this->*field = control;
          Build(*this, *control, row);
        },
        row.field);
  }

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(200);
  Timer1->SetEnabled(true);
  Timer1->OnTimer = Closure(this, &TForm1::Timer1Timer);

  // The tray icon shows its own 32 x 32 emblem until il is attached, then il's first image;
  // it is not animated and has no menu. Exactly black is see-through in every emblem.
  ti = new TTrayIcon(this);
  ti->SetName("ti");
  ti->SetHint("Dravenkel 1.0");
  ti->Icon()->LoadFromBitmap(*Emblem(ui::EmblemBmp()), clBlack);
  ti->OnClick = Closure(this, &TForm1::tiClick);
  ti->SetVisible(true);
  il = new TImageList(this);  // 16 x 16
  il->SetName("il");
  for (int i = 0; i < ui::kEmblemColourings; ++i)
    il->AddMasked(*Emblem(ui::EmblemColouringBmp(i)), clBlack);
  ti->SetIcons(il);

  OnCreate = Closure(this, &TForm1::FormCreate);
  OnDestroy = Closure(this, &TForm1::FormDestroy);
  OnShow = Closure(this, &TForm1::FormShow);
  OnActivate = Closure(this, &TForm1::FormActivate);
  OnDeactivate = Closure(this, &TForm1::FormDeactivate);
  OnAlignPosition = Closure(this, &TForm1::FormAlignPosition);
}
