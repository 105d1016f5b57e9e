// The shape of a window with a see-through colour: the runs of other colours, row by row.
#include "vcl/gui/FormInternals.h"

namespace vcl::detail {

long VisibleSpans(const TBitmap& frame, TColor key, std::vector<TRect>& rects) {
  rects.clear();
  const std::uint8_t kb = std::uint8_t(ColorBlue(key)), kg = std::uint8_t(ColorGreen(key)),
                     kr = std::uint8_t(ColorRed(key));
  const int w = frame.Width(), h = frame.Height();
  long seeThrough = 0;
  std::size_t bandStart = 0;  // first rectangle of the previous row's band
  std::size_t bandSize = 0;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = frame.ScanLine(y);
    const std::size_t rowStart = rects.size();
    int x = 0;
    while (x < w) {
      while (x < w && p[3 * x] == kb && p[3 * x + 1] == kg && p[3 * x + 2] == kr) {
        ++seeThrough;
        ++x;
      }
      if (x == w) break;
      int start = x;
      while (x < w && !(p[3 * x] == kb && p[3 * x + 1] == kg && p[3 * x + 2] == kr)) ++x;
      rects.push_back({start, y, x, y + 1});
    }
    const std::size_t rowSize = rects.size() - rowStart;
    // A row with the same runs as the band above it extends that band.
    bool same = rowSize == bandSize && rowSize > 0 && y > 0 && rects[bandStart].Bottom == y;
    for (std::size_t i = 0; same && i < rowSize; ++i)
      same = rects[bandStart + i].Left == rects[rowStart + i].Left &&
             rects[bandStart + i].Right == rects[rowStart + i].Right;
    if (same) {
      for (std::size_t i = 0; i < rowSize; ++i) rects[bandStart + i].Bottom = y + 1;
      rects.resize(rowStart);
    } else {
      bandStart = rowStart;
      bandSize = rowSize;
    }
  }
  return seeThrough;
}

}  // namespace vcl::detail
