#pragma once
// The noise source of TForm1::RenderLens: one for the program, seeded at its first use.
// User-interface thread only. Tests may put a generator of a known seed in its place.
#include "ui/LensKernel.h"

namespace ui {

LensRandom& LensNoise();

}  // namespace ui
