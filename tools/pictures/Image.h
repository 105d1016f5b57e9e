#pragma once
// A small in-memory picture for the picture generator: 8-bit red, green, blue and alpha.
#include <cstdint>
#include <vector>

namespace pictures {

struct Rgba {
  std::uint8_t R = 0, G = 0, B = 0, A = 255;
  bool operator==(const Rgba&) const = default;
};

struct Image {
  int Width = 0, Height = 0;
  std::vector<Rgba> Pixels;  // rows top to bottom

  Image(int width, int height) : Width(width), Height(height), Pixels(width * height) {}
  Rgba& At(int x, int y) { return Pixels[y * Width + x]; }
  const Rgba& At(int x, int y) const { return Pixels[y * Width + x]; }
};

// A colour with channels in 0..1, for shading before it is rounded to bytes.
struct Colour {
  double R = 0, G = 0, B = 0;
};
inline Colour Mix(Colour a, Colour b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}
inline Colour Scale(Colour a, double k) {
  return {a.R * k, a.G * k, a.B * k};
}
inline Colour Add(Colour a, Colour b, double k) {
  return {a.R + b.R * k, a.G + b.G * k, a.B + b.B * k};
}
// Rounded to bytes, each channel limited to 0..255.
Rgba ToBytes(Colour c);
// Hermite step from 0 at edge0 to 1 at edge1.
double SmoothStep(double edge0, double edge1, double x);

}  // namespace pictures
