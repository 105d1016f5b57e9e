#include "tools/pictures/Emblem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace pictures {

namespace {

constexpr int kRampSteps = 240;
constexpr int kSamples = 6;  // per pixel and axis

// Dark, middle and light colour of each colouring.
struct Ramp {
  Colour Dark, Middle, Light;
};
constexpr std::array<Ramp, kTints> kRamps = {{
    {{0.40, 0.12, 0.02}, {0.95, 0.45, 0.02}, {1.00, 0.93, 0.30}},  // orange-yellow
    {{0.18, 0.20, 0.04}, {0.50, 0.52, 0.14}, {0.82, 0.85, 0.45}},  // olive-green
    {{0.26, 0.22, 0.30}, {0.62, 0.55, 0.68}, {0.90, 0.86, 0.94}},  // lilac-grey
    {{0.12, 0.08, 0.36}, {0.36, 0.28, 0.80}, {0.72, 0.68, 1.00}},  // blue-violet
}};

// Tone of the badge at (u, v) in [-1, 1]^2: 0 the dark outline, 1 the brightest yellow.
// Returns a negative value outside the badge.
double Tone(double u, double v) {
  const double rho = std::hypot(u, v);
  if (rho > 0.96) return -1;
  if (rho > 0.84) return 0.05;  // outline ring
  const double theta = std::atan2(v, u);
  // Three arms winding outward from the hub.
  const double arm = std::cos(3 * theta - 5.2 * rho);
  const double onArm = SmoothStep(0.15, 0.45, arm) * SmoothStep(0.10, 0.22, rho);
  const double hub = 1 - SmoothStep(0.16, 0.24, rho);
  const double disc = 0.50 - 0.18 * rho;  // orange, deeper toward the rim
  const double armTone = 0.92 - 0.12 * rho;
  return std::max(hub * 0.97, disc + (armTone - disc) * onArm);
}

Colour RampColour(const Ramp& ramp, double tone) {
  const int step =
      std::clamp(static_cast<int>(std::lround(tone * (kRampSteps - 1))), 0, kRampSteps - 1);
  const double t = step / double(kRampSteps - 1);
  return t < 0.5 ? Mix(ramp.Dark, ramp.Middle, t * 2) : Mix(ramp.Middle, ramp.Light, t * 2 - 1);
}

struct PixelSample {
  double Coverage = 0;  // share of the pixel inside the badge
  double Tone = 0;      // mean tone of the covered part
};

PixelSample SamplePixel(int x, int y, int size) {
  PixelSample s;
  int covered = 0;
  for (int j = 0; j < kSamples; ++j)
    for (int i = 0; i < kSamples; ++i) {
      const double u = (x + (i + 0.5) / kSamples) / size * 2 - 1;
      const double v = (y + (j + 0.5) / kSamples) / size * 2 - 1;
      const double tone = Tone(u, v);
      if (tone < 0) continue;
      ++covered;
      s.Tone += tone;
    }
  if (covered > 0) s.Tone /= covered;
  s.Coverage = covered / double(kSamples * kSamples);
  return s;
}

}  // namespace

Image MakeEmblem(int size, Tint tint) {
  Image image(size, size);
  const Ramp& ramp = kRamps[static_cast<int>(tint)];
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const PixelSample s = SamplePixel(x, y, size);
      image.At(x, y) = s.Coverage >= 0.5 ? ToBytes(RampColour(ramp, s.Tone)) : Rgba{0, 0, 0, 255};
    }
  return image;
}

Image MakeEmblemWithAlpha(int size) {
  Image image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const PixelSample s = SamplePixel(x, y, size);
      Rgba p = s.Coverage > 0 ? ToBytes(RampColour(kRamps[0], s.Tone)) : Rgba{0, 0, 0, 0};
      p.A = static_cast<std::uint8_t>(std::lround(s.Coverage * 255));
      image.At(x, y) = p;
    }
  return image;
}

namespace {

std::string SvgColour(double tone) {
  const Rgba c = ToBytes(RampColour(kRamps[0], tone));
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.R, c.G, c.B);
  return text;
}

// A point of the badge in [-1, 1]^2 as SVG user units of a 256 x 256 canvas.
std::string SvgPoint(double u, double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f,%.2f ", (u + 1) * 128, (v + 1) * 128);
  return text;
}

}  // namespace

std::string EmblemSvg() {
  // Tone() in shapes: an arm is where cos(3 theta - 5.2 rho) passes about 0.3, that is
  // |3 theta - 5.2 rho - 2 pi k| < acos(0.3), between the hub and the outline ring.
  const double halfWidth = std::acos(0.3);
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n"
      "  <defs>\n"
      "    <radialGradient id=\"disc\" cx=\"128\" cy=\"128\" r=\"107.5\" "
      "gradientUnits=\"userSpaceOnUse\">\n"
      "      <stop offset=\"0\" stop-color=\"" +
      SvgColour(0.50) +
      "\"/>\n"
      "      <stop offset=\"1\" stop-color=\"" +
      SvgColour(0.50 - 0.18 * 0.84) +
      "\"/>\n"
      "    </radialGradient>\n"
      "  </defs>\n"
      "  <circle cx=\"128\" cy=\"128\" r=\"122.9\" fill=\"" +
      SvgColour(0.05) +
      "\"/>\n"
      "  <circle cx=\"128\" cy=\"128\" r=\"107.5\" fill=\"url(#disc)\"/>\n";
  for (int k = 0; k < 3; ++k) {
    std::string outward, inward;
    constexpr int kSteps = 48;
    for (int i = 0; i <= kSteps; ++i) {
      const double rho = 0.16 + (0.84 - 0.16) * i / kSteps;
      const double centre = (5.2 * rho + 2 * std::numbers::pi * k) / 3;
      const double a = centre - halfWidth / 3, b = centre + halfWidth / 3;
      outward += SvgPoint(rho * std::cos(a), rho * std::sin(a));
      inward = SvgPoint(rho * std::cos(b), rho * std::sin(b)) + inward;
    }
    svg += "  <polygon fill=\"" + SvgColour(0.86) + "\" points=\"" + outward + inward + "\"/>\n";
  }
  svg += "  <circle cx=\"128\" cy=\"128\" r=\"25.6\" fill=\"" + SvgColour(0.97) + "\"/>\n</svg>\n";
  return svg;
}

}  // namespace pictures
