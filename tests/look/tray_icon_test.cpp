// The tray icon and its image list, offscreen: which picture the desktop is given, the
// tooltip, which clicks raise OnClick, and lists that change or go away under the icon.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/TrayIcon.h"
#include "vcl/testing/TestOutside.h"
#include "vcl/testing/TrayDriver.h"

namespace {

using vcl::TColor;

// A w x h bitmap of one colour, with the pixels of column `holeColumn` black.
std::unique_ptr<vcl::TBitmap> Picture(int w, int h, TColor color, int holeColumn = -1) {
  // The default holeColumn of -1 matches no x, so the picture is then one solid colour; with 3,
  // the pixel at x = 3 is black in every row. Callers pass black as the mask colour to turn that
  // column see-through.
  auto b = std::make_unique<vcl::TBitmap>();
  b->SetPixelFormat(vcl::pf24bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Three bytes a pixel, blue first: this layout holds only for pf24bit, which is why the
      // format is set above.
      std::uint8_t* p = b->ScanLine(y) + 3 * x;
      const TColor c = x == holeColumn ? vcl::clBlack : color;
      p[0] = std::uint8_t(vcl::ColorBlue(c));
      p[1] = std::uint8_t(vcl::ColorGreen(c));
      p[2] = std::uint8_t(vcl::ColorRed(c));
    }
  return b;
}

// Samples (8, 8) of a 16 x 16 icon and (16, 16) of a 32 x 32 one. Both points lie clear of the
// hole columns Load uses, 3 and 0, so the colour tells which image is shown.
TColor CentreOf(const vcl::TIcon& icon) {
  return icon.Pixel(icon.Width() / 2, icon.Height() / 2);
}

class TrayTest : public testing::Test {
 protected:
  // Members are built before this body runs, so the test double is already installed when
  // Initialize is called.
  TrayTest() { vcl::Application->Initialize(); }
  // Four 16 x 16 images in the list, one colour each, and a 32 x 32 icon of the tray's own.
  void Load() {
    ti->Icon()->LoadFromBitmap(*Picture(32, 32, kOwn, 0), vcl::clBlack);
    for (TColor c : kColours) il->AddMasked(*Picture(16, 16, c, 3), vcl::clBlack);
  }
  // Asks the driver for the picture the desktop was given instead of working it out from the index
  // and the list, so the icon's own choice between list and own image is what gets tested.
  TColor Shown() {
    vcl::TIcon picture;
    tray.Picture(picture);
    return CentreOf(picture);
  }

  static constexpr TColor kOwn = vcl::clYellow;
  // The four differ from each other, from kOwn and from the black mask colour, so one pixel is
  // enough to identify an image.
  static constexpr TColor kColours[4] = {vcl::ColorFromRGB(250, 160, 20), vcl::clOlive,
                                         vcl::clSilver, vcl::clPurple};
  vcl::TestOutside outside;
  std::unique_ptr<vcl::TComponent> owner = std::make_unique<vcl::TComponent>(nullptr);
  // Raw pointers because a test may delete either object before the owner goes. After such a
  // delete the pointer dangles and must not be used again.
  vcl::TTrayIcon* ti = new vcl::TTrayIcon(owner.get());
  vcl::TImageList* il = new vcl::TImageList(owner.get());
  vcl::TrayDriver tray{*ti};
};

TEST_F(TrayTest, ShowsTheFirstImageOfItsListOnceAttachedWithItsMaskAndHint) {
  Load();
  ti->SetHint("Dravenkel 1.0");
  // Made visible before the list is attached, so the same icon can be seen changing from its own
  // picture to the list's.
  ti->SetVisible(true);
  EXPECT_TRUE(tray.Shown());
  EXPECT_EQ(tray.ToolTip(), "Dravenkel 1.0");
  EXPECT_EQ(Shown(), kOwn) << "its own icon until a list is attached";

  ti->SetIcons(il);
  vcl::TIcon picture;
  tray.Picture(picture);
  // The size tells the sources apart as well: the list's images are 16 wide, the tray's own icon
  // 32.
  ASSERT_EQ(picture.Width(), 16);
  ASSERT_EQ(picture.Height(), 16);
  EXPECT_EQ(CentreOf(picture), kColours[0]);
  EXPECT_EQ(picture.Pixel(3, 5), vcl::clNone) << "black is see-through";
  EXPECT_EQ(picture.Pixel(4, 5), kColours[0]);
  EXPECT_FALSE(tray.HasMenu());
}

TEST_F(TrayTest, PictureFollowsIndexListChangesAndTheListsEnd) {
  Load();
  ti->SetIcons(il);
  ti->SetVisible(true);
  struct Step {
    const char* what;
    std::function<void()> act;
    TColor shown;
  };
  // The steps build on each other, so their order matters. With index 0 kept, Delete(0) moves the
  // second image into view, and Clear leaves index 0 past the end, which brings back the own icon.
  // The red pixel is set at (16, 16), exactly where CentreOf looks in a 32 x 32 icon: it stays
  // unseen behind the aqua image and shows once the list is deleted.
  const Step steps[] = {
      {"index 2", [&] { ti->SetIconIndex(2); }, kColours[2]},
      {"index past the end", [&] { ti->SetIconIndex(9); }, kOwn},
      {"back to 0", [&] { ti->SetIconIndex(0); }, kColours[0]},
      {"first image deleted", [&] { il->Delete(0); }, kColours[1]},
      {"list emptied", [&] { il->Clear(); }, kOwn},
      {"image added again", [&] { il->AddMasked(*Picture(16, 16, vcl::clAqua), vcl::clBlack); },
       vcl::clAqua},
      {"own icon changed while the list shows", [&] { ti->Icon()->SetPixel(16, 16, vcl::clRed); },
       vcl::clAqua},
      {"list deleted", [&] { delete il; }, vcl::clRed},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Shown(), s.shown) << s.what;
  }
  // The icon has to drop its pointer when the list dies; the fixture's il still holds the old
  // address.
  EXPECT_EQ(ti->Icons(), nullptr);
}

TEST_F(TrayTest, OnlyALeftClickOrADoubleClicksFirstClickRaisesOnClick) {
  Load();
  int clicks = 0;
  ti->OnClick = [&](vcl::TObject* sender) {
    EXPECT_EQ(sender, ti);
    ++clicks;
  };
  tray.LeftClick();
  EXPECT_EQ(clicks, 0) << "an icon never shown cannot be clicked";
  ti->SetVisible(true);
  struct Case {
    const char* what;
    // A pointer to member lets each row name a driver action, called below on the one driver.
    void (vcl::TrayDriver::*act)();
    int clicks;
  };
  const Case cases[] = {{"left", &vcl::TrayDriver::LeftClick, 1},
                        {"right", &vcl::TrayDriver::RightClick, 0},
                        {"middle", &vcl::TrayDriver::MiddleClick, 0},
                        {"double", &vcl::TrayDriver::DoubleClick, 1}};
  for (const Case& c : cases) {
    // Reset for each row, so a count is that action's alone.
    clicks = 0;
    (tray.*c.act)();
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
  EXPECT_FALSE(tray.HasMenu()) << "a right click shows no menu";
}

TEST_F(TrayTest, AClickHandlerThatThrowsIsReportedAndTheIconGoesOn) {
  vcl::Application->SetTitle("Dravenkel");
  ti->SetVisible(true);
  int clicks = 0;
  ti->OnClick = [&](vcl::TObject*) {
    // Counted before the throw, so the failing click is included: the first makes 1 and throws,
    // the second makes 2 and returns normally.
    if (++clicks == 1) throw vcl::Exception("tray broke");
  };
  tray.LeftClick();
  tray.LeftClick();
  EXPECT_EQ(clicks, 2);
  // Exactly one report, with the application's title in front of the bar and the exception's
  // message after it.
  EXPECT_EQ(outside.Texts("ErrorBox"), std::vector<std::string>{"Dravenkel|tray broke"});
}

TEST_F(TrayTest, HidingAndDeletingTakeTheIconOut) {
  ti->SetVisible(true);
  ti->SetVisible(false);
  EXPECT_FALSE(tray.Shown());
  ti->SetIcons(il);
  delete ti;  // the list outlives the icon: its link is gone with it
  // Changing the list tells its registered links, so a link left behind by the deleted icon would
  // be called here. Load was not run, so this is the first image and Count is 1.
  il->AddMasked(*Picture(16, 16, vcl::clRed), vcl::clBlack);
  EXPECT_EQ(il->Count(), 1);
}

TEST(ImageList, AddsImagesSideBySideAndRefusesSizesThatDoNotFit) {
  vcl::TImageList list(nullptr);
  // AddMasked returns the index of the first image added. The 48-wide strip is cut into three
  // images, 0 to 2, so the next one lands at 3.
  EXPECT_EQ(list.AddMasked(*Picture(48, 16, vcl::clGreen, 20), vcl::clBlack), 0);
  EXPECT_EQ(list.AddMasked(*Picture(16, 16, vcl::clBlue), vcl::clBlue), 3);
  ASSERT_EQ(list.Count(), 4);
  vcl::TIcon icon;
  ASSERT_TRUE(list.GetIcon(1, icon));
  EXPECT_EQ(icon.Pixel(4, 0), vcl::clNone) << "column 20 of the strip is column 4 of image 1";
  EXPECT_EQ(icon.Pixel(5, 0), vcl::clGreen);
  ASSERT_TRUE(list.GetIcon(3, icon));
  EXPECT_EQ(icon.Pixel(0, 0), vcl::clNone) << "the mask colour is see-through, whatever it is";

  // Images are 16 x 16 here. A height of 15 is wrong, 24 is no multiple of 16, and a width of 0
  // divides evenly but holds no image, so it has to be refused too.
  const struct { int w, h; } wrong[] = {{16, 15}, {24, 16}, {0, 16}, {16, 0}};
  for (auto s : wrong) {
    EXPECT_THROW(list.AddMasked(*Picture(s.w, s.h, vcl::clGreen), vcl::clBlack), vcl::Exception)
        << s.w << " x " << s.h;
  }
  // A refused picture adds nothing, not even the part that would fit, so valid indexes are still 0
  // to 3.
  EXPECT_EQ(list.Count(), 4);
  EXPECT_FALSE(list.GetIcon(4, icon));
  EXPECT_FALSE(list.GetIcon(-1, icon));
  EXPECT_EQ(icon.Pixel(0, 0), vcl::clNone) << "a failed GetIcon leaves the icon as it was";

  list.SetWidth(32);
  EXPECT_EQ(list.Count(), 0) << "a new size empties the list";
  EXPECT_THROW(list.SetHeight(-1), vcl::Exception);
}

TEST(ImageList, ChangeLinksAreToldOfChangesAndOfTheListsEndAndMayGoFirst) {
  auto list = std::make_unique<vcl::TImageList>(nullptr);
  vcl::TChangeLink a, b;
  int toldA = 0, toldB = 0;
  a.OnChange = [&] { ++toldA; };
  b.OnChange = [&] {
    ++toldB;
    // This runs while the list is telling its links, so the list must cope with an entry vanishing
    // during the walk.
    list->UnRegisterChanges(&a);  // a handler may unregister another link
  };
  list->RegisterChanges(&a);
  list->RegisterChanges(&b);
  list->AddMasked(*Picture(16, 16, vcl::clRed), vcl::clBlack);
  // Both links heard of the first change, one each, although b removed a in the course of it.
  EXPECT_EQ(toldA + toldB, 2);
  list->Clear();
  EXPECT_EQ(toldB, 2);
  EXPECT_EQ(toldA, 1) << "unregistered by b";

  {
    // Destroyed at the end of the block while still registered, so its destructor has to take it
    // off the list.
    vcl::TChangeLink gone;
    list->RegisterChanges(&gone);
  }
  // Replaced before the reset because the old handler uses list, which is already null while
  // reset() destroys the object. The sender is cleared before the link is told of the end.
  b.OnChange = [&] {
    ++toldB;
    EXPECT_EQ(b.Sender(), nullptr);
  };
  list.reset();  // the link deleted first is not told
  EXPECT_EQ(toldB, 3);
}

TEST(Icon, LoadsWithItsTransparentColourAndRefusesLargePictures) {
  vcl::TIcon icon;
  icon.LoadFromBitmap(*Picture(32, 32, vcl::clRed, 7), vcl::clBlack);
  EXPECT_EQ(icon.Pixel(7, 31), vcl::clNone);
  EXPECT_EQ(icon.Pixel(8, 31), vcl::clRed);
  // Columns run from 0 to 31, so 32 is the first one outside; it reads as see-through and does not
  // fail.
  EXPECT_EQ(icon.Pixel(32, 0), vcl::clNone) << "outside";
  // The height of 2 is harmless, so the width alone causes the refusal.
  EXPECT_THROW(icon.LoadFromBitmap(*Picture(300, 2, vcl::clRed), vcl::clBlack), vcl::Exception);
  EXPECT_EQ(icon.Width(), 32) << "unchanged after a refused load";
}

}  // namespace
