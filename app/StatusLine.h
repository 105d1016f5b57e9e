#pragma once
// The status line of a run without a window on a terminal, rewritten in place.
#include <cstddef>
#include <string>

// What to print to replace the previous status line by `text` (no line feed in it): a
// carriage return, the text, and what clears the rest of the previous line: the escape
// "ESC[K" where the terminal erases with it (`erases`), else as many blanks as the previous
// line was longer. `lastLength` holds the previous text's length and takes the new one.
inline std::string RewriteStatusLine(const std::string& text, bool erases,
                                     std::size_t& lastLength) {
  std::string out = "\r" + text;
  if (erases)
    out += "\x1b[K";
  else if (lastLength > text.size())
    out.append(lastLength - text.size(), ' ');
  lastLength = text.size();
  return out;
}
