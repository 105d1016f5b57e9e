// The generated pictures, read back through Qt's image readers.
#include "ui/Pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <vector>

namespace {

QImage Decode(const std::vector<std::uint8_t>& bytes, const char* format) {
  return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), format);
}

bool IsBlack(QRgb p) {
  return (p & 0xffffff) == 0;
}

// Header fields of a BMP file: bits per pixel and compression (0: uncompressed).
void ExpectUncompressed24Bit(const std::vector<std::uint8_t>& bmp) {
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
  EXPECT_EQ(bmp[30] | bmp[31] << 8 | bmp[32] << 16 | bmp[33] << 24, 0);
}

// Black pixels not reachable from the picture's border through black pixels (4-connected).
int BlackPixelsCutOffFromTheBorder(const QImage& image) {
  const int w = image.width(), h = image.height();
  std::vector<char> seen(w * h, 0);
  std::vector<std::pair<int, int>> todo;
  auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h || seen[y * w + x] || !IsBlack(image.pixel(x, y)))
      return;
    seen[y * w + x] = 1;
    todo.push_back({x, y});
  };
  for (int x = 0; x < w; ++x) visit(x, 0), visit(x, h - 1);
  for (int y = 0; y < h; ++y) visit(0, y), visit(w - 1, y);
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
  }
  int cutOff = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) cutOff += IsBlack(image.pixel(x, y)) && !seen[y * w + x];
  return cutOff;
}

struct MeanColour {
  double r = 0, g = 0, b = 0;
  int visible = 0;
};
MeanColour MeanOfVisible(const QImage& image) {
  MeanColour m;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (IsBlack(p)) continue;
      m.r += qRed(p), m.g += qGreen(p), m.b += qBlue(p), ++m.visible;
    }
  if (m.visible) m.r /= m.visible, m.g /= m.visible, m.b /= m.visible;
  return m;
}

std::set<QRgb> Colours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xffffff);
  return colours;
}

TEST(SkinPicture, SizeAndFormat) {
  ExpectUncompressed24Bit(ui::SkinBmp());
  const QImage skin = Decode(ui::SkinBmp(), "BMP");
  ASSERT_FALSE(skin.isNull());
  EXPECT_EQ(skin.width(), 269);
  EXPECT_EQ(skin.height(), 202);
}

// See-through exactly at the rounded corners, the left and right columns, the bottom row and
// the top row outside one stretch in its right half: 2166 pixels, all reaching the border.
TEST(SkinPicture, SeeThroughOutline) {
  const QImage skin = Decode(ui::SkinBmp(), "BMP");
  ASSERT_EQ(skin.width(), 269);
  int black = 0;
  for (int y = 0; y < 202; ++y)
    for (int x = 0; x < 269; ++x) black += IsBlack(skin.pixel(x, y));
  EXPECT_EQ(black, 2166);
  EXPECT_EQ(BlackPixelsCutOffFromTheBorder(skin), 0);

  for (int y = 0; y < 202; ++y) {
    EXPECT_TRUE(IsBlack(skin.pixel(0, y))) << y;
    EXPECT_TRUE(IsBlack(skin.pixel(268, y))) << y;
  }
  for (int x = 0; x < 269; ++x) EXPECT_TRUE(IsBlack(skin.pixel(x, 201))) << x;

  // The top row: one stretch of visible pixels, wholly in the right half.
  int first = -1, last = -1, runs = 0;
  for (int x = 0; x < 269; ++x) {
    if (IsBlack(skin.pixel(x, 0))) continue;
    if (last != x - 1) ++runs, first = x;
    last = x;
  }
  EXPECT_EQ(runs, 1);
  EXPECT_GT(first, 134);
  EXPECT_LT(last, 268);

  // Away from the outline, black appears only in the four corners.
  for (int y = 1; y < 201; ++y)
    for (int x = 1; x < 268; ++x) {
      const bool inCorner = (x < 45 || x > 223) && (y < 45 || y > 156);
      if (!inCorner) {
        EXPECT_FALSE(IsBlack(skin.pixel(x, y))) << x << "," << y;
      }
    }
  // Each corner is rounded: its diagonal is see-through well inside the border.
  for (auto [x, y] : {std::pair{8, 8}, {260, 8}, {8, 193}, {260, 193}})
    EXPECT_TRUE(IsBlack(skin.pixel(x, y))) << x << "," << y;
}

// Every visible pixel keeps a channel of at least 2, so that averaging it with a black
// desktop never makes it see-through; the darkest is RGB(5, 3, 3).
TEST(SkinPicture, VisiblePixelsAreNeverNearlyBlack) {
  const QImage skin = Decode(ui::SkinBmp(), "BMP");
  QRgb darkest = 0xffffff;
  for (int y = 0; y < 202; ++y)
    for (int x = 0; x < 269; ++x) {
      const QRgb p = skin.pixel(x, y);
      if (IsBlack(p)) continue;
      EXPECT_GE(std::max({qRed(p), qGreen(p), qBlue(p)}), 2) << x << "," << y;
      if (qRed(p) + qGreen(p) + qBlue(p) < qRed(darkest) + qGreen(darkest) + qBlue(darkest))
        darkest = p;
    }
  EXPECT_EQ(darkest & 0xffffff, qRgb(5, 3, 3) & 0xffffff);
}

TEST(SkinPicture, PinkVioletGlass) {
  const MeanColour m = MeanOfVisible(Decode(ui::SkinBmp(), "BMP"));
  EXPECT_GT(m.r, m.g + 40);
  EXPECT_GT(m.b, m.g + 40);
  EXPECT_GE(m.r, m.b);
  EXPECT_GT(Colours(Decode(ui::SkinBmp(), "BMP")).size(), 1000u);  // shaded, not flat
}

TEST(EmblemPicture, RoundOrangeAndYellowBadgeOf256ColoursAtMost) {
  ExpectUncompressed24Bit(ui::EmblemBmp());
  const QImage emblem = Decode(ui::EmblemBmp(), "BMP");
  ASSERT_EQ(emblem.width(), 32);
  ASSERT_EQ(emblem.height(), 32);
  EXPECT_LE(Colours(emblem).size(), 256u);
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
    EXPECT_TRUE(IsBlack(emblem.pixel(x, y)));
  EXPECT_EQ(BlackPixelsCutOffFromTheBorder(emblem), 0);  // no hole in the badge
  const MeanColour m = MeanOfVisible(emblem);
  EXPECT_NEAR(m.visible, 3.14159 * 15.4 * 15.4, 40);
  EXPECT_GT(m.r, m.g + 30);  // orange ...
  EXPECT_GT(m.g, m.b + 60);  // ... and yellow
  // Yellow arms on orange: both hues are there.
  int yellow = 0, orange = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb p = emblem.pixel(x, y);
      yellow += qRed(p) > 230 && qGreen(p) > 170;
      orange += qRed(p) > 190 && qGreen(p) > 70 && qGreen(p) < 140;
    }
  EXPECT_GT(yellow, 60);
  EXPECT_GT(orange, 100);
}

TEST(EmblemPicture, PngMatchesTheBitmapWithSmoothEdges) {
  const QImage png = Decode(ui::EmblemPng(), "PNG");
  const QImage bmp = Decode(ui::EmblemBmp(), "BMP");
  ASSERT_EQ(png.width(), 32);
  ASSERT_EQ(png.height(), 32);
  ASSERT_TRUE(png.hasAlphaChannel());
  int partial = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb p = png.pixel(x, y);
      partial += qAlpha(p) > 0 && qAlpha(p) < 255;
      if (qAlpha(p) == 255) {
        EXPECT_EQ(p & 0xffffff, bmp.pixel(x, y) & 0xffffff) << x << "," << y;
      } else if (qAlpha(p) == 0) {
        EXPECT_TRUE(IsBlack(bmp.pixel(x, y))) << x << "," << y;
      }
    }
  EXPECT_GT(partial, 20);
}

// The image list's four colourings: one shape, four hues.
TEST(EmblemColourings, SameShapeFourHues) {
  QImage images[ui::kEmblemColourings];
  for (int i = 0; i < ui::kEmblemColourings; ++i) {
    ExpectUncompressed24Bit(ui::EmblemColouringBmp(i));
    images[i] = Decode(ui::EmblemColouringBmp(i), "BMP");
    ASSERT_EQ(images[i].width(), 16);
    ASSERT_EQ(images[i].height(), 16);
    EXPECT_EQ(BlackPixelsCutOffFromTheBorder(images[i]), 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        EXPECT_EQ(IsBlack(images[i].pixel(x, y)), IsBlack(images[0].pixel(x, y)));
  }
  const MeanColour orange = MeanOfVisible(images[ui::ecOrangeYellow]);
  EXPECT_GT(orange.r, orange.g + 30);
  EXPECT_GT(orange.g, orange.b + 60);
  const MeanColour olive = MeanOfVisible(images[ui::ecOliveGreen]);
  EXPECT_NEAR(olive.r, olive.g, 25);
  EXPECT_GT(olive.g, olive.b + 40);
  const MeanColour lilac = MeanOfVisible(images[ui::ecLilacGrey]);
  EXPECT_LT(std::max({lilac.r, lilac.g, lilac.b}) - std::min({lilac.r, lilac.g, lilac.b}), 45);
  EXPECT_GT(lilac.b, lilac.g);
  EXPECT_GT(lilac.r, lilac.g);
  const MeanColour violet = MeanOfVisible(images[ui::ecBlueViolet]);
  EXPECT_GT(violet.b, violet.r + 60);
  EXPECT_GT(violet.r, violet.g);

  EXPECT_EQ(&ui::EmblemColouringBmp(7), &ui::EmblemColouringBmp(0));
}

}  // namespace
