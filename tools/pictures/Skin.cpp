#include "tools/pictures/Skin.h"

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

// The panel is the rectangle [1, 268] x [1, 201] (pixel edges) with corners rounded by
// kRadius, plus a stretch of the top row over the speed buttons where it reaches the edge.
// With this radius each corner cuts 323 pixels; the border ring has 938; the stretch keeps
// 64 of the top row: 938 - 64 + 4 * 323 = 2166 see-through pixels.
constexpr double kRadius = 38.75;
constexpr double kLeft = 1, kTop = 1, kRight = 268, kBottom = 201;
constexpr int kStretchFirst = 164, kStretchLast = 227;

constexpr double kCentreX = kSkinWidth / 2.0, kCentreY = kSkinHeight / 2.0;

// Signed distance from (u, v) to the rounded rectangle's outline, positive inside.
double InsideDistance(double u, double v) {
  const double halfW = (kRight - kLeft) / 2, halfH = (kBottom - kTop) / 2;
  const double qx = std::abs(u - (kLeft + kRight) / 2) - halfW + kRadius;
  const double qy = std::abs(v - (kTop + kBottom) / 2) - halfH + kRadius;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return kRadius - outside - std::min(std::max(qx, qy), 0.0);
}

bool InStretch(double u, double v) {
  return v >= 0 && v < 1 && u >= kStretchFirst && u < kStretchLast + 1;
}

// The share of pixel (x, y) that the panel covers, from 4 x 4 samples.
double Coverage(int x, int y) {
  int inside = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double u = x + (i + 0.5) / 4, v = y + (j + 0.5) / 4;
      if (InsideDistance(u, v) > 0 || InStretch(u, v)) ++inside;
    }
  return inside / 16.0;
}

// A highlight streak along a spiral about the panel's centre: 1 on its crest, falling off
// to 0 within `width` radians of phase.
double Swirl(double u, double v, double arms, double twist, double phase, double width) {
  const double dx = (u - kCentreX) / kCentreX, dy = (v - kCentreY) / kCentreY;
  const double rho = std::hypot(dx, dy);
  const double theta = std::atan2(dy, dx);
  const double angle = arms * theta + twist * std::log(rho + 0.05) + phase;
  const double crest = std::cos(angle);
  const double streak = std::pow(std::max(crest, 0.0), 1.0 / (width * width));
  // Streaks fade out at the centre (where the status texts sit) and before the rim.
  return streak * SmoothStep(0.25, 0.55, rho) * (1 - SmoothStep(0.85, 1.05, rho));
}

Colour Shade(int x, int y) {
  const double u = x + 0.5, v = y + 0.5;
  const double depth = y == 0 ? 0.5 : InsideDistance(u, v);

  // Body: pink-violet glass, lighter at the top.
  const Colour top{0.95, 0.62, 0.84}, bottom{0.62, 0.24, 0.56};
  Colour c = Mix(top, bottom, SmoothStep(0, kSkinHeight, v));
  // A deeper tint toward the lower right, as light passing through thicker glass.
  const double thick = SmoothStep(40, 300, u + v * 1.2);
  c = Mix(c, Colour{0.50, 0.16, 0.56}, 0.35 * thick);

  // Swirling highlights: broad pink-white streaks, fine lilac ones winding the other way,
  // and a faint wide glow along the first family.
  c = Add(c, Colour{1.0, 0.86, 0.97}, 0.34 * Swirl(u, v, 3, 2.6, 0.4, 0.30));
  c = Add(c, Colour{0.80, 0.72, 1.0}, 0.22 * Swirl(u, v, 2, -3.4, 2.1, 0.18));
  c = Add(c, Colour{0.95, 0.70, 0.95}, 0.10 * Swirl(u, v, 3, 2.6, 0.1, 0.70));

  // The gloss: an ellipse of reflected light over the upper part, with a crisp lower edge,
  // and a small bright spot where the light enters.
  const double gx = (u - 118) / 190, gy = (v + 34) / 92;
  const double gloss = 1 - SmoothStep(0.90, 1.0, std::hypot(gx, gy));
  c = Mix(c, Colour{1.0, 0.94, 1.0}, 0.30 * gloss * (1 - SmoothStep(0, 70, v)));
  const double spot = std::exp(-(std::pow((u - 52) / 26, 2) + std::pow((v - 22) / 9, 2)));
  c = Mix(c, Colour{1.0, 0.97, 1.0}, 0.45 * spot);

  // Inner shadow near the rim, then the bright rim, then the dark outline.
  c = Scale(c, 0.80 + 0.20 * SmoothStep(3, 16, depth));
  const double rim = SmoothStep(1.2, 2.2, depth) * (1 - SmoothStep(3.0, 4.6, depth));
  c = Mix(c, Colour{1.0, 0.88, 0.98}, rim * (0.85 - 0.45 * SmoothStep(0, kSkinHeight, v)));
  const double outline = 1 - SmoothStep(0.4, 1.4, depth);
  c = Mix(c, Colour{0.08, 0.03, 0.045}, outline);
  return c;
}

}  // namespace

bool InSkinPanel(int x, int y) {
  if (y == 0) return x >= kStretchFirst && x <= kStretchLast;
  if (x < kLeft || x >= kRight || y < kTop || y >= kBottom) return false;
  // Corner test at the pixel's centre; all values are exact in binary.
  const double u = x + 0.5, v = y + 0.5;
  const double cx = u < kLeft + kRadius    ? kLeft + kRadius
                    : u > kRight - kRadius ? kRight - kRadius
                                           : u;
  const double cy = v < kTop + kRadius      ? kTop + kRadius
                    : v > kBottom - kRadius ? kBottom - kRadius
                                            : v;
  return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= kRadius * kRadius;
}

Image MakeSkin() {
  Image skin(kSkinWidth, kSkinHeight);
  for (int y = 0; y < kSkinHeight; ++y)
    for (int x = 0; x < kSkinWidth; ++x) {
      Rgba& p = skin.At(x, y);
      if (!InSkinPanel(x, y)) {
        p = {0, 0, 0, 255};
        continue;
      }
      // Partly covered pixels of the rounded corners fade toward the floor, so the outline
      // stays smooth against the see-through black without ever becoming black itself.
      const double coverage = Coverage(x, y);
      p = ToBytes(Scale(Shade(x, y), coverage * coverage * coverage));
      p.R = std::max<std::uint8_t>(p.R, 5);
      p.G = std::max<std::uint8_t>(p.G, 3);
      p.B = std::max<std::uint8_t>(p.B, 3);
    }
  return skin;
}

}  // namespace pictures
