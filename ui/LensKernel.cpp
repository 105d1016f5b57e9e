#include "ui/LensKernel.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// Floor of a / n for any sign of a; n > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t n) {
  return a >= 0 ? a / n : -((-a + n - 1) / n);
}

// The nearest-neighbour source index of destination index i when `from` items stretch over
// `to`: the item under the centre of destination item i.
int StretchSource(int i, int from, int to) {
  return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * from /
                          (2 * static_cast<std::int64_t>(to)));
}

}  // namespace

int LensSourceExact(int start, int size, int frameSize, int i, int screenSize) {
  // The source in units of 1/numerator: centre * numerator - distance * denominator.
  const std::int64_t scaled =
      kLensMagnificationNumerator * (static_cast<std::int64_t>(start) + size / 2) -
      kLensMagnificationDenominator * (static_cast<std::int64_t>(frameSize / 2) - i);
  return static_cast<int>(
      std::clamp<std::int64_t>(FloorDiv(scaled, kLensMagnificationNumerator), 0, screenSize - 1));
}

LensWindow LensCaptureArea(const LensWindow& window, int screenWidth, int screenHeight) {
  const int left = std::max(window.Left, 0);
  const int top = std::max(window.Top, 0);
  const int right = std::min(static_cast<std::int64_t>(window.Left) + window.Width,
                             static_cast<std::int64_t>(screenWidth));
  const int bottom = std::min(static_cast<std::int64_t>(window.Top) + window.Height,
                              static_cast<std::int64_t>(screenHeight));
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

void StretchSkin(const ConstPixels24& skin, const Pixels24& frame) {
  if (skin.Empty() || frame.Empty()) return;
  for (int y = 0; y < frame.Height; ++y) {
    const std::uint8_t* const from = skin.Row(StretchSource(y, skin.Height, frame.Height));
    std::uint8_t* const to = frame.Row(y);
    if (skin.Width == frame.Width) {
      std::memcpy(to, from, 3 * static_cast<std::size_t>(frame.Width));
      continue;
    }
    for (int x = 0; x < frame.Width; ++x)
      std::memcpy(to + 3 * x, from + 3 * StretchSource(x, skin.Width, frame.Width), 3);
  }
}

void ComposeLensNoise(const Pixels24& frame, const Pixels24& screen, const LensWindow& window,
                      LensRandom& random) {
  // A local copy keeps the generator's state in registers: the pixel stores could otherwise
  // alias it, and every draw would go through memory.
  LensRandom local = random;
  ComposeLens(frame, screen, window, local);
  random = local;
}

void RenderLensFrame(const ConstPixels24& skin, const Pixels24& frame, const Pixels24& screen,
                     const LensWindow& window, LensRandom& random) {
  StretchSkin(skin, frame);
  ComposeLensNoise(frame, screen, window, random);
}

}  // namespace ui
