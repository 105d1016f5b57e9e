#pragma once
// The lens: how one frame of the magnifying glass is composed from the skin and the desktop.
// Pure functions over raw 24-bit pixel rows, so that tests and benchmarks reach them without
// a window. Callers: RenderLens on the user-interface thread, tests, benchmarks.
#include <cstddef>
#include <cstdint>

namespace ui {

// A 24-bit image in memory, not owned: 3 bytes a pixel in blue, green, red order, rows top to
// bottom, `Stride` bytes apart.
template <class Byte>
struct ImageView {
  Byte* Bits = nullptr;
  int Width = 0, Height = 0;
  std::ptrdiff_t Stride = 0;

  Byte* Row(int y) const { return Bits + y * Stride; }
  bool Empty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
  operator ImageView<const Byte>() const { return {Bits, Width, Height, Stride}; }
};
using Pixels24 = ImageView<std::uint8_t>;
using ConstPixels24 = ImageView<const std::uint8_t>;

// The window's rectangle in screen pixels.
struct LensWindow {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// How many times the lens magnifies the desktop about the window's centre: 3/2. A frame
// pixel's distance from the centre is divided by it to find the desktop pixel it shows.
inline constexpr int kLensMagnificationNumerator = 3;
inline constexpr int kLensMagnificationDenominator = 2;

// The desktop row (or column) that frame row (or column) `i` samples: start + size div 2
// - (frameSize div 2 - i) * 2/3 (the inverse of the magnification), formed as the lens has always
// formed it (the integer times the extended-precision 2/3, subtracted from the integer, held in
// single precision), then limited above to screenSize - 1, below to 0, and truncated. `start` and
// `size` are the window's left and width (or top and height), `frameSize` the frame's width (or
// height).
inline int LensSource(int start, int size, int frameSize, int i, int screenSize) {
  constexpr long double kTwoThirds = static_cast<long double>(kLensMagnificationDenominator) /
                                     static_cast<long double>(kLensMagnificationNumerator);
  const long double product = static_cast<long double>(frameSize / 2 - i) * kTwoThirds;
  float value = static_cast<float>(static_cast<long double>(start + size / 2) - product);
  if (value > static_cast<float>(screenSize - 1)) value = static_cast<float>(screenSize - 1);
  if (value < 0.0f) value = 0.0f;
  return static_cast<int>(value);
}

// The same source as the floor of the exact rational value, limited to 0 .. screenSize - 1.
// Equal to LensSource wherever a window can be; tests hold the two against each other.
int LensSourceExact(int start, int size, int frameSize, int i, int screenSize);

// The part of the window's rectangle that lies inside a screen image of screenWidth x
// screenHeight: the only part a capture may write. Empty (Width or Height 0) when none.
LensWindow LensCaptureArea(const LensWindow& window, int screenWidth, int screenHeight);

// Refills the frame from the skin: a nearest-neighbour stretch of the whole skin over the
// whole frame, rows and columns repeated or dropped, never blended; a plain copy at equal
// sizes. Frame pixel (x, y) takes skin pixel ((2x + 1) * SW div 2FW, (2y + 1) * SH div 2FH).
void StretchSkin(const ConstPixels24& skin, const Pixels24& frame);

// Composes the frame over the captured desktop. For every frame row, top to bottom, and
// every frame pixel left to right: a pure-black pixel is left alone and draws nothing;
// any other samples the screen pixel at (LensSource(column), LensSource(row)), shakes its
// blue, green and red bytes in that order by random() - 50 each (a result outside 0..255 is
// dropped, the byte keeps its value; the noise stays in `screen`), and becomes the floor of
// the mean of itself and that pixel, channel by channel. `random` returns integers 0..99.
// Nothing happens when either image is empty. Allocates nothing.
template <class Random100>
void ComposeLens(const Pixels24& frame, const Pixels24& screen, const LensWindow& window,
                 Random100& random) {
  if (frame.Empty() || screen.Empty()) return;
  // A column's source depends on nothing but the column: work each out once a frame, on the
  // stack (frames wider than the table work them out pixel by pixel).
  constexpr int kColumnTable = 1024;
  int columns[kColumnTable];
  const bool tabled = frame.Width <= kColumnTable;
  if (tabled)
    for (int x = 0; x < frame.Width; ++x)
      columns[x] = LensSource(window.Left, window.Width, frame.Width, x, screen.Width);
  for (int y = 0; y < frame.Height; ++y) {
    const int sy = LensSource(window.Top, window.Height, frame.Height, y, screen.Height);
    std::uint8_t* p = frame.Row(y);
    std::uint8_t* const sourceRow = screen.Row(sy);
    for (int x = 0; x < frame.Width; ++x, p += 3) {
      if ((p[0] | p[1] | p[2]) == 0) continue;
      const int sx =
          tabled ? columns[x] : LensSource(window.Left, window.Width, frame.Width, x, screen.Width);
      std::uint8_t* const s = sourceRow + 3 * sx;
      for (int c = 0; c < 3; ++c) {
        // Without a branch: whether v lands is as random as the noise. keep is all ones when
        // v is out of range.
        const int v = s[c] + static_cast<int>(random()) - 50;
        const int keep = -static_cast<int>(static_cast<unsigned>(v) > 255u);
        s[c] = static_cast<std::uint8_t>((s[c] & keep) | (v & ~keep));
      }
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] + s[c]) >> 1);
    }
  }
}

// The lens's noise source: integers uniformly drawn from 0..99. Each SplitMix64 step gives
// four 16-bit words, each reduced without bias by Lemire's multiply-shift with rejection.
// Plain 64-bit arithmetic, so it builds for 32-bit targets too. Not thread safe: one per user.
class LensRandom {
 public:
  explicit LensRandom(std::uint64_t seed = 0x6a09e667f3bcc909ull) : m_state(seed) {}

  int operator()() {
    for (;;) {
      if (m_wordsLeft == 0) {
        m_bits = Next64();
        m_wordsLeft = 4;
      }
      const std::uint32_t m = static_cast<std::uint32_t>(m_bits & 0xffff) * 100u;
      m_bits >>= 16;
      --m_wordsLeft;
      // 2^16 mod 100 = 36: low halves below it belong to an incomplete last round.
      if ((m & 0xffff) >= 36u) return static_cast<int>(m >> 16);
    }
  }

 private:
  std::uint64_t Next64() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

  std::uint64_t m_state;
  std::uint64_t m_bits = 0;
  int m_wordsLeft = 0;
};

// ComposeLens with the production noise source.
void ComposeLensNoise(const Pixels24& frame, const Pixels24& screen, const LensWindow& window,
                      LensRandom& random);

// One lens frame with the production noise source: refill, then compose.
void RenderLensFrame(const ConstPixels24& skin, const Pixels24& frame, const Pixels24& screen,
                     const LensWindow& window, LensRandom& random);

}  // namespace ui
