#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "ui/LensKernel.h"

namespace {

// An owned 24-bit image with its view.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> bytes;
  Picture(int w, int h, std::uint8_t fill = 0) : width(w), height(h), bytes(3 * w * h, fill) {}
  ui::Pixels24 View() {
    return {bytes.data(), width, height, 3 * static_cast<std::ptrdiff_t>(width)};
  }
  std::uint8_t* At(int x, int y) { return bytes.data() + 3 * (y * width + x); }
  void Set(int x, int y, std::array<std::uint8_t, 3> bgr) { std::memcpy(At(x, y), bgr.data(), 3); }
  std::array<std::uint8_t, 3> Get(int x, int y) { return {At(x, y)[0], At(x, y)[1], At(x, y)[2]}; }
};

// Noise from a script; counts every draw. Once the script runs out it draws 50 (no noise).
struct ScriptedRandom {
  std::deque<int> script;
  int draws = 0;
  int operator()() {
    ++draws;
    if (script.empty()) return 50;
    const int r = script.front();
    script.pop_front();
    return r;
  }
};

using Bgr = std::array<std::uint8_t, 3>;

// ---- Where the lens samples ----

TEST(LensSource, WorkedExamples) {
  // Window at 100, 50, 269 x 202 on a 1024 x 768 screen.
  const struct {
    int start, size, i, expected;
  } cases[] = {
      {100, 269, 0, 144}, {100, 269, 134, 234}, {100, 269, 268, 323},
      {50, 202, 0, 83},   {50, 202, 101, 151},  {50, 202, 201, 217},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::LensSource(c.start, c.size, c.size, c.i, 1024), c.expected)
        << "start " << c.start << " i " << c.i;
}

TEST(LensSource, SampledRegionMagnifiesAboutTheCentre) {
  const struct {
    int size, first, last;
  } cases[] = {{269, 44, 223}, {202, 33, 167}, {352, 58, 292}};
  for (const auto& c : cases) {
    // The sampled span, magnified, covers the window to within one magnified pixel.
    const int span = c.last - c.first + 1;
    EXPECT_LE(std::abs(span * ui::kLensMagnificationNumerator -
                       c.size * ui::kLensMagnificationDenominator),
              ui::kLensMagnificationNumerator)
        << c.size;
    EXPECT_EQ(ui::LensSource(1000, c.size, c.size, 0, 5000), 1000 + c.first) << c.size;
    EXPECT_EQ(ui::LensSource(1000, c.size, c.size, c.size - 1, 5000), 1000 + c.last) << c.size;
    EXPECT_EQ(ui::LensSource(1000, c.size, c.size, c.size / 2, 5000), 1000 + c.size / 2);
  }
}

// The single-precision forming equals the floor of the exact rational value, limited, for
// every window position on and around screens of every common size.
TEST(LensSource, FormedValueIsTheLimitedFloorEverywhere) {
  const int sizes[] = {269, 202, 352};
  const int screens[] = {1, 480, 768, 1080, 2160, 4320, 8640};
  long long mismatches = 0;
  for (int size : sizes)
    for (int screen : screens)
      for (int start = -1000; start <= screen + 1000; ++start)
        for (int i = 0; i < size; ++i)
          if (ui::LensSource(start, size, size, i, screen) !=
              ui::LensSourceExact(start, size, size, i, screen)) {
            if (++mismatches < 5)
              ADD_FAILURE() << "size " << size << " screen " << screen << " start " << start
                            << " i " << i;
          }
  EXPECT_EQ(mismatches, 0);
}

TEST(LensSource, OutsideTheScreenTakesTheEdge) {
  EXPECT_EQ(ui::LensSource(1000, 269, 269, 268, 1024), 1023);  // would be 1223
  EXPECT_EQ(ui::LensSource(-300, 269, 269, 0, 1024), 0);       // would be -256
  EXPECT_EQ(ui::LensSource(-1, 202, 202, 0, 768), 32);
}

TEST(LensCaptureArea, ClipsTheWindowToTheScreenImage) {
  const struct {
    ui::LensWindow window, expected;
  } cases[] = {
      {{100, 50, 269, 202}, {100, 50, 269, 202}},  {{-10, -5, 269, 202}, {0, 0, 259, 197}},
      {{900, 700, 269, 202}, {900, 700, 124, 68}}, {{1024, 0, 269, 202}, {1024, 0, 0, 0}},
      {{-400, 10, 269, 202}, {0, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    const ui::LensWindow a = ui::LensCaptureArea(c.window, 1024, 768);
    EXPECT_EQ(a.Width == 0 || a.Height == 0, c.expected.Width == 0) << c.window.Left;
    if (c.expected.Width == 0) continue;
    EXPECT_EQ(a.Left, c.expected.Left);
    EXPECT_EQ(a.Top, c.expected.Top);
    EXPECT_EQ(a.Width, c.expected.Width);
    EXPECT_EQ(a.Height, c.expected.Height);
  }
}

// ---- Composing ----

// A 269 x 202 window at 100, 50 over a 1024 x 768 desktop, the frame all black (see-through)
// unless a test paints some of it.
class ComposeLensTest : public ::testing::Test {
 protected:
  Picture screen{1024, 768};
  Picture frame{269, 202};
  ui::LensWindow window{100, 50, 269, 202};
  ScriptedRandom random;

  void Compose() {
    ui::Pixels24 f = frame.View(), s = screen.View();
    ui::ComposeLens(f, s, window, random);
  }
};

TEST_F(ComposeLensTest, CentrePixelSamplesTheWindowCentre) {
  screen.Set(234, 151, {100, 150, 200});
  frame.Set(134, 101, {40, 61, 255});
  Compose();
  EXPECT_EQ(frame.Get(134, 101), (Bgr{70, 105, 227}));  // floor of the means
  EXPECT_EQ(random.draws, 3);
}

// Noise is drawn blue, green, red; it stays in the desktop image; a result outside 0..255 is
// dropped, not clamped.
TEST_F(ComposeLensTest, NoiseOrderAndDroppedResults) {
  const struct {
    const char* what;
    Bgr desktop, skin;
    std::array<int, 3> draws;
    Bgr noisedDesktop, composed;
  } cases[] = {
      {"250 + 10 keeps 250",
       {250, 128, 128},
       {100, 100, 100},
       {60, 50, 50},
       {250, 128, 128},
       {175, 114, 114}},
      {"10 - 20 keeps 10",
       {128, 10, 128},
       {100, 100, 100},
       {50, 30, 50},
       {128, 10, 128},
       {114, 55, 114}},
      {"extremes land", {50, 206, 0}, {9, 9, 9}, {0, 99, 99}, {0, 255, 49}, {4, 132, 29}},
      {"order is blue, green, red",
       {100, 100, 100},
       {0, 0, 1},
       {51, 52, 53},
       {101, 102, 103},
       {50, 51, 52}},
      {"near-black skin over black turns black",
       {0, 0, 0},
       {1, 1, 1},
       {10, 20, 30},
       {0, 0, 0},
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    screen.Set(234, 151, c.desktop);
    frame.Set(134, 101, c.skin);
    random = {{c.draws[0], c.draws[1], c.draws[2]}};
    Compose();
    EXPECT_EQ(screen.Get(234, 151), c.noisedDesktop) << c.what;
    EXPECT_EQ(frame.Get(134, 101), c.composed) << c.what;
    EXPECT_EQ(random.draws, 3) << c.what;
  }
}

TEST_F(ComposeLensTest, BlackPixelsStayBlackAndDrawNothing) {
  std::memset(screen.bytes.data(), 200, screen.bytes.size());
  // One row alternating black and coloured; a coloured pixel with one zero channel counts
  // as coloured.
  for (int x = 0; x < 269; x += 2) frame.Set(x, 7, {0, 0, 3});
  Compose();
  EXPECT_EQ(random.draws, 3 * 135);
  for (int x = 1; x < 269; x += 2) EXPECT_EQ(frame.Get(x, 7), (Bgr{0, 0, 0})) << x;
  EXPECT_EQ(frame.Get(0, 7), (Bgr{100, 100, 101}));
}

// Two neighbouring frame columns sample the same desktop pixel: the second starts from the
// noise the first left there and adds its own.
TEST_F(ComposeLensTest, NoiseAccumulatesOnASharedDesktopPixel) {
  int x0 = 0;
  while (ui::LensSource(100, 269, 269, x0, 1024) != ui::LensSource(100, 269, 269, x0 + 1, 1024))
    ++x0;
  const int sx = ui::LensSource(100, 269, 269, x0, 1024);
  screen.Set(sx, 151, {100, 100, 100});
  frame.Set(x0, 101, {20, 20, 20});
  frame.Set(x0 + 1, 101, {20, 20, 20});
  random = {{60, 60, 60, 70, 40, 50}};
  Compose();
  EXPECT_EQ(frame.Get(x0, 101), (Bgr{65, 65, 65}));      // (20 + 110) / 2
  EXPECT_EQ(frame.Get(x0 + 1, 101), (Bgr{75, 60, 65}));  // (20 + (130, 100, 110)) / 2
  EXPECT_EQ(screen.Get(sx, 151), (Bgr{130, 100, 110}));
}

TEST_F(ComposeLensTest, SourcesPastTheScreenTakeItsEdge) {
  window = {900, 700, 269, 202};  // the screen grew after the desktop image was made
  screen.Set(1023, 767, {90, 90, 90});
  frame.Set(268, 201, {10, 10, 10});
  Compose();
  EXPECT_EQ(frame.Get(268, 201), (Bgr{50, 50, 50}));
}

TEST_F(ComposeLensTest, EmptyDesktopImageLeavesTheSkin) {
  frame.Set(5, 5, {9, 9, 9});
  ui::Pixels24 f = frame.View();
  ui::ComposeLens(f, ui::Pixels24{}, window, random);
  EXPECT_EQ(frame.Get(5, 5), (Bgr{9, 9, 9}));
  EXPECT_EQ(random.draws, 0);
}

// ---- Refilling ----

// Skin pixels numbered: the row in the blue byte, the column in green (low) and red (high).
Picture NumberedSkin(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Set(x, y,
            {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x & 0xff),
             static_cast<std::uint8_t>(x >> 8)});
  return p;
}

TEST(StretchSkin, NearestNeighbourOverTheWholeFrame) {
  const struct {
    int skinW, skinH, frameW, frameH;
  } cases[] = {{269, 202, 269, 202}, {269, 202, 269, 352}, {200, 202, 100, 101}, {3, 2, 7, 5}};
  for (const auto& c : cases) {
    Picture skin = NumberedSkin(c.skinW, c.skinH);
    Picture frame(c.frameW, c.frameH, 0xee);
    ui::StretchSkin(skin.View(), frame.View());
    int previousRow = -1;
    for (int y = 0; y < c.frameH; ++y) {
      const int row = frame.Get(0, y)[0];
      // Rows in order, none skipped when growing, first and last kept, never blended.
      EXPECT_GE(row, previousRow);
      if (c.frameH >= c.skinH) {
        EXPECT_LE(row - previousRow, 1) << y;
      }
      previousRow = row;
      for (int x = 0; x < c.frameW; ++x) {
        const Bgr p = frame.Get(x, y);
        ASSERT_EQ(p[0], row);
        // The skin column under the frame column's centre.
        const int column = p[1] + 256 * p[2];
        ASSERT_LE(std::abs((2 * column + 1) * c.frameW - (2 * x + 1) * c.skinW), c.frameW) << x;
      }
      ASSERT_LE(std::abs((2 * row + 1) * c.frameH - (2 * y + 1) * c.skinH), c.frameH) << y;
    }
    if (c.frameH >= c.skinH) {  // growing keeps the first and the last row
      EXPECT_EQ(frame.Get(0, 0)[0], 0);
      EXPECT_EQ(previousRow, c.skinH - 1);
    }
  }
  // At the skin's own size the refill is a plain copy.
  Picture skin = NumberedSkin(269, 202), frame(269, 202);
  ui::StretchSkin(skin.View(), frame.View());
  EXPECT_EQ(skin.bytes, frame.bytes);
}

TEST(StretchSkin, AboutPanelRepeatsSomeRowsTwice) {
  Picture skin = NumberedSkin(269, 202), frame(269, 352);
  ui::StretchSkin(skin.View(), frame.View());
  std::array<int, 202> uses{};
  for (int y = 0; y < 352; ++y) ++uses[frame.Get(0, y)[0]];
  int twice = 0;
  for (int u : uses) {
    EXPECT_TRUE(u == 1 || u == 2);
    twice += u == 2;
  }
  EXPECT_EQ(twice, 150);
}

// ---- The production noise source ----

TEST(LensRandom, UniformOverZeroToNinetyNine) {
  ui::LensRandom random(12345);
  std::array<int, 100> counts{};
  const int n = 1'000'000;
  for (int i = 0; i < n; ++i) {
    const int r = random();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 99);
    ++counts[r];
  }
  // Each value within 5 % of its share (about 5 standard deviations).
  for (int v = 0; v < 100; ++v) EXPECT_NEAR(counts[v], n / 100, n / 2000) << v;
  ui::LensRandom a(1), b(2);
  int same = 0;
  for (int i = 0; i < 100; ++i) same += a() == b();
  EXPECT_LT(same, 10);
}

TEST(RenderLensFrame, RefillsThenComposes) {
  Picture skin(269, 202, 0), frame(269, 202, 77), screen(1024, 768, 60);
  skin.Set(134, 101, {100, 100, 100});
  ui::LensRandom random;
  ui::RenderLensFrame(skin.View(), frame.View(), screen.View(), {100, 50, 269, 202}, random);
  EXPECT_EQ(frame.Get(0, 0), (Bgr{0, 0, 0}));  // the old frame is gone
  for (std::uint8_t c : frame.Get(134, 101)) EXPECT_TRUE(c >= 80 - 25 && c <= 80 + 24);
}

}  // namespace
