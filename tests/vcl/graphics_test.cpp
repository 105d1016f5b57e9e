// 24-bit bitmaps: pixel layout, scaling without blending, raster operations, BMP files.
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/support/TempDir.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

using namespace vcl;

// A bitmap (at most 256 rows) whose every row holds its own row number in all bytes, so each row of
// a copy tells exactly which source row it came from.
std::unique_ptr<TBitmap> NumberedRows(int width, int height) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) b->ScanLine(y)[x] = std::uint8_t(y);
  return b;
}

// Takes each row's number from its first byte and reports a failure if any other pixel byte
// differs, so blended rows cannot pass as whole ones. Padding is not looked at. The bitmap must be
// at least one pixel wide, since p[0] is read for every row.
std::vector<int> SourceRows(const TBitmap& b) {
  std::vector<int> rows;
  for (int y = 0; y < b.Height(); ++y) {
    const std::uint8_t* p = b.ScanLine(y);
    for (int x = 1; x < b.Width() * 3; ++x)
      if (p[x] != p[0]) ADD_FAILURE() << "row " << y << " mixes source rows";
    rows.push_back(p[0]);
  }
  return rows;
}

TEST(Bitmap, PixelsAreBlueGreenRedInRowsFromTheTopOnFourByteBoundaries) {
  TBitmap b;
  b.SetSize(5, 3);
  EXPECT_EQ(b.Stride(), 16);  // 15 bytes of pixels, padded
  b.Canvas()->SetPixel(4, 0, ColorFromRGB(10, 20, 30));
  const std::uint8_t* top = b.ScanLine(0);
  // Pixel 4 starts at byte 4 x 3 = 12 and holds blue 30, green 20, red 10.
  EXPECT_EQ(top[12], 30);
  EXPECT_EQ(top[13], 20);
  EXPECT_EQ(top[14], 10);
  b.ScanLine(2)[0] = 0xFF;  // blue of the bottom-left pixel
  EXPECT_EQ(b.Canvas()->Pixel(0, 2), clBlue);
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), b.Stride());
  EXPECT_THROW(b.ScanLine(3), Exception);
  EXPECT_THROW(b.ScanLine(-1), Exception);
}

TEST(Bitmap, ResizingKeepsTheCommonPartAndBlackensTheRest) {
  auto numbered = NumberedRows(4, 3);
  TBitmap& b = *numbered;
  b.SetHeight(5);
  // Rows 3 and 4 are new; their 0 is black, not a copy of row 0.
  EXPECT_EQ(SourceRows(b), (std::vector<int>{0, 1, 2, 0, 0}));
  b.SetWidth(2);
  b.SetSize(3, 2);
  // The width went 4, 2, 3: column 1 (bytes 3 to 5) survived both steps, while column 2 (from byte
  // 6) was cut off and must come back black, not with its old 1.
  EXPECT_EQ(b.ScanLine(1)[3], 1);  // kept column
  EXPECT_EQ(b.ScanLine(1)[6], 0);  // new column
  EXPECT_THROW(b.SetSize(-1, 2), Exception);
  // 40000 x 40000 x 3 is 4.8 billion bytes, more than 32 bits can count.
  EXPECT_THROW(b.SetSize(40000, 40000), Exception);
  EXPECT_EQ(b.Width(), 3);  // a refused size changes nothing
}

TEST(Bitmap, StretchDrawRepeatsOrDropsWholeRowsAndColumns) {
  struct Case {
    int from, to;
  };
  // Both row counts matter only through the source, which stays below 256 so that its row numbers
  // are all distinct.
  for (Case c : {Case{202, 352}, Case{2, 5}, Case{4, 3}, Case{255, 101}, Case{7, 7}}) {
    auto src = NumberedRows(3, c.from);
    TBitmap dest;
    dest.SetSize(3, c.to);
    dest.Canvas()->StretchDraw(Rect(0, 0, 3, c.to), src.get());
    std::vector<int> rows = SourceRows(dest);
    // Sorted means the rows keep their order; the distinct count below then shows whether any were
    // lost or repeated.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << c.from << "->" << c.to;
    const std::size_t distinct = std::set<int>(rows.begin(), rows.end()).size();
    if (c.to >= c.from) {  // enlarging shows every row, some twice
      EXPECT_EQ(distinct, std::size_t(c.from)) << c.from << "->" << c.to;
    } else {  // shrinking shows each row at most once
      EXPECT_EQ(distinct, std::size_t(c.to)) << c.from << "->" << c.to;
    }
  }
  // Columns the same way: 2 columns of different colours over 5.
  TBitmap two, five;
  two.SetSize(2, 1);
  two.Canvas()->SetPixel(1, 0, clWhite);
  five.SetSize(5, 1);
  five.Canvas()->StretchDraw(Rect(0, 0, 5, 1), &two);
  std::vector<TColor> cols;
  for (int x = 0; x < 5; ++x) cols.push_back(five.Canvas()->Pixel(x, 0));
  // The middle column is the tie: its centre, 2.5 of 5, maps to 1.0 of 2, exactly between the
  // source columns, and must take the right-hand one. Rounding x * 2 / 5 down would give black
  // there.
  EXPECT_EQ(cols, (std::vector<TColor>{clBlack, clBlack, clWhite, clWhite, clWhite}));
}

TEST(Bitmap, DrawCopiesUnscaledThroughTheCopyModeAndClipsToTheTarget) {
  struct Case {
    TCopyMode mode;
    std::uint8_t expect;  // destination 0b1100, source 0b1010
  };
  // The two patterns cover all four bit pairs, so AND, OR and XOR each give a different result.
  // The last two modes ignore the source.
  for (Case c : {Case{cmSrcCopy, 0b1010}, Case{cmSrcAnd, 0b1000}, Case{cmSrcPaint, 0b1110},
                 Case{cmSrcInvert, 0b0110}, Case{cmBlackness, 0}, Case{cmWhiteness, 255}}) {
    TBitmap src, dest;
    src.SetSize(2, 2);
    dest.SetSize(3, 3);
    for (int y = 0; y < 2; ++y) std::fill_n(src.ScanLine(y), 6, 0b1010);
    for (int y = 0; y < 3; ++y) std::fill_n(dest.ScanLine(y), 9, 0b1100);
    dest.Canvas()->SetCopyMode(c.mode);
    dest.Canvas()->Draw(2, 2, &src);  // only its top-left pixel lands inside
    // Byte 6 of row 2 is pixel (2, 2), the one covered; the same column a row higher must keep its
    // old value.
    EXPECT_EQ(dest.ScanLine(2)[6], c.expect) << c.mode;
    EXPECT_EQ(dest.ScanLine(1)[6], 0b1100) << c.mode;
  }
}

TEST(Bitmap, BmpFilesRoundTripAndTopDownOrThirtyTwoBitFilesLoad) {
  auto numbered = NumberedRows(3, 4);
  TBitmap& b = *numbered;
  // Three different channel values, because the numbered rows have equal bytes and would hide
  // swapped colours.
  b.Canvas()->SetPixel(2, 3, ColorFromRGB(1, 2, 3));
  std::vector<std::uint8_t> file = b.SaveToMemory();
  // 54 bytes of headers, then 4 rows of 9 pixel bytes padded to 12.
  EXPECT_EQ(file.size(), 54u + 4 * 12);
  TBitmap back;
  back.LoadFromMemory(file.data(), file.size());
  EXPECT_EQ(back.SaveToMemory(), file);
  EXPECT_EQ(back.PixelFormat(), pf24bit);

  // The same picture stored top-down at 32 bits a pixel.
  std::vector<std::uint8_t> top(file.begin(), file.begin() + 54);
  // Writes the low byte first, as BMP headers do: -4 becomes FC FF FF FF.
  auto put32 = [&](std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) top[at + i] = std::uint8_t(v >> (8 * i));
  };
  // Offset 22 holds the height; a negative one says that the top row is stored first.
  put32(22, -4);
  top[28] = 32;
  // Rows go in from the top, with no padding needed: 3 pixels of 4 bytes make 12, as long as a
  // padded 24-bit row. The 0xEE is filler that must not reach the picture.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* p = b.ScanLine(y) + 3 * x;
      top.insert(top.end(), {p[0], p[1], p[2], 0xEE});
    }
  TBitmap fromTop;
  fromTop.LoadFromMemory(top.data(), top.size());
  EXPECT_EQ(fromTop.SaveToMemory(), file);
}

TEST(Bitmap, AFileThatIsNoUsablePictureIsRefusedAndChangesNothing) {
  const std::vector<std::uint8_t> good = NumberedRows(3, 4)->SaveToMemory();
  // Changes one byte in a fresh copy, so each case has a single reason to be refused.
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> f = good;
    f[at] = value;
    return f;
  };
  // The good file is 54 + 48 = 102 bytes long, so a pixel offset of 255 lies past its end. Offset
  // 21 is the top byte of the width, turning 3 into 0x7F000003.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      std::vector<std::uint8_t>(good.begin(), good.end() - 1),  // pixels cut short
      with(0, 'X'),                                             // not "BM"
      with(28, 8),                                              // 8 bits a pixel
      with(30, 1),                                              // run-length compressed
      with(18, 0),                                              // no width
      with(21, 0x7F),                                           // absurd width
      with(10, 0xFF),                                           // pixels beyond the end
  };
  auto b = NumberedRows(2, 2);
  // All cases load into the same bitmap, so a width changed by one refused file would show.
  for (std::size_t i = 0; i < bad.size(); ++i) {
    EXPECT_THROW(b->LoadFromMemory(bad[i].data(), bad[i].size()), Exception) << i;
    EXPECT_EQ(b->Width(), 2) << i;
  }
  EXPECT_THROW(b->LoadFromFile("/nonexistent/skin.bmp"), Exception);
}

TEST(Bitmap, PicturesLoadFilesAndImagesTakeTheirSize) {
  testsupport::TempDir dir;
  NumberedRows(269, 202)->SaveToFile(dir / "skin.bmp");
  TImage image(nullptr);
  // Set before the picture is loaded, so the load itself has to resize the image.
  image.SetAutoSize(true);
  image.Picture()->LoadFromFile(dir / "skin.bmp");
  EXPECT_EQ(image.Width(), 269);
  EXPECT_EQ(image.Height(), 202);
  TBitmap frame;
  frame.SetSize(269, 202);
  frame.Canvas()->Draw(0, 0, image.Picture()->Graphic());
  // The bottom row's number, 201, shows that the whole height arrived the right way up.
  EXPECT_EQ(frame.ScanLine(201)[0], 201);
  EXPECT_THROW(NumberedRows(1, 1)->SaveToFile(dir / "missing/skin.bmp"), Exception);
}

TEST(Canvas, HandlesNameLiveCanvasesOnly) {
  // Declared outside the block so that the number outlives the bitmap whose canvas it names.
  std::uintptr_t handle;
  {
    TBitmap b;
    b.SetSize(4, 2);
    handle = b.Canvas()->Handle();
    // An ASSERT, because the next line dereferences the canvas found.
    ASSERT_EQ(TCanvas::FromHandle(handle), b.Canvas());
    TPixelBuffer pixels = TCanvas::FromHandle(handle)->PixelBuffer();
    EXPECT_EQ(pixels.Bits, b.ScanLine(0));
    EXPECT_EQ(pixels.Width, 4);
    EXPECT_EQ(pixels.Height, 2);
    EXPECT_EQ(pixels.Stride, b.Stride());
  }
  EXPECT_EQ(TCanvas::FromHandle(handle), nullptr);
  EXPECT_EQ(TCanvas::FromHandle(0), nullptr);
}

TEST(Canvas, TextOutFillsItsCellWithTheBrushUnlessTheBrushIsClear) {
  TBitmap b;
  b.SetSize(60, 20);
  TCanvas& c = *b.Canvas();
  c.Font()->SetColor(clRed);
  c.Brush()->SetColor(clWhite);
  c.TextOut(0, 0, "Hi");
  // The top right corner of the text's cell, where the brush's white is expected instead of the
  // red of the glyphs. Pixel 59 lies beyond the cell and stays black.
  EXPECT_EQ(c.Pixel(c.TextWidth("Hi") - 1, 0), clWhite);
  EXPECT_EQ(c.Pixel(59, 0), clBlack);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(40, 0, "Hi");
  // The same corner of a second cell, starting at 40 on untouched black, now keeps its background.
  EXPECT_EQ(c.Pixel(40 + c.TextWidth("Hi") - 1, 0), clBlack);
}

}  // namespace
