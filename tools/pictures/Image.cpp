/*
 * Rounds shading colours to opaque bytes and eases values between two edges.
 */
#include "tools/pictures/Image.h"

#include <algorithm>
#include <cmath>

namespace pictures {

Rgba ToBytes(Colour c) {
  auto byte = [](double v) {
    // Clamping comes before the cast, so 1.2 becomes 306, then 255, instead of wrapping to 50.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L));
  };
  return {byte(c.R), byte(c.G), byte(c.B), 255};
}

double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace pictures
