// Text in the null backend: measured, never drawn. With no fonts to ask, every character is
// a cell as high as the font's pixel height and half as wide, so that labels that size
// themselves to their text keep a size and a place to be clicked.
// [X] one line, or lines broken at line feeds and wrapped at spaces within a width
// [ ] drawing: nothing reaches the image; no font files are read
#include <algorithm>
#include <cstdlib>

#include "vcl/gui/Native.h"

namespace vcl::native {
namespace {

// Characters, not bytes: the continuation bytes of UTF-8 do not count.
int CharacterCount(const std::string& text, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from; i < to; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth) {
  const int lineHeight = std::max(1, std::abs(font.Height()));
  const int cellWidth = (lineHeight + 1) / 2;
  const int maxColumns = wrapWidth > 0 ? std::max(1, wrapWidth / cellWidth) : 0;
  int widest = 0, lines = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    int columns = maxColumns == 0 ? CharacterCount(text, start, end) : 0;
    // Wrapped: words go on the line while they fit, one space apart; a word wider than the
    // width has a line of its own.
    for (std::size_t word = start; maxColumns > 0 && word < end;) {
      const std::size_t space = std::min(text.find(' ', word), end);
      const int length = CharacterCount(text, word, space);
      word = space + 1;
      if (length == 0) continue;
      if (columns > 0 && columns + 1 + length > maxColumns) {
        widest = std::max(widest, columns);
        ++lines;
        columns = 0;
      }
      columns += (columns > 0 ? 1 : 0) + length;
    }
    widest = std::max(widest, columns);
    ++lines;
    if (end >= text.size()) break;
    start = end + 1;
  }
  return {widest * cellWidth, lines * lineHeight};
}

void DrawText(const Surface&, const TRect&, const TFont&, const std::string&, TAlignment, bool) {}

}  // namespace vcl::native
