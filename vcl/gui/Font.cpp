/*
 * Provides rectangle arithmetic and a font that reports its changes. Setting an equal value does
 * nothing; a different one is stored and the callback, if there is one, runs.
 */
#include <algorithm>

#include "vcl/Graphics.h"

namespace vcl {

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

TRect Union(const TRect& a, const TRect& b) {
  // An empty rectangle must not stretch the result towards its position, so the other one is
  // returned alone.
  if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

TFont::TFont(std::function<void()> changed) : m_changed(std::move(changed)) {}

// Runs the callback once for all four values; the callback itself is not copied.
void TFont::Assign(const TFont& other) {
  if (m_name == other.m_name && m_height == other.m_height && m_style == other.m_style &&
      m_color == other.m_color)
    return;
  m_name = other.m_name;
  m_height = other.m_height;
  m_style = other.m_style;
  m_color = other.m_color;
  Changed();
}

void TFont::SetName(const std::string& name) {
  if (name == m_name) return;
  m_name = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == m_height) return;
  m_height = height;
  Changed();
}

// Converts at 96 pixels to 72 points, and adding half the divisor rounds: height -16 gives (1152 +
// 48) / 96 = 12 points.
int TFont::Size() const {
  int h = -m_height;
  return h >= 0 ? (h * 72 + 48) / 96 : -((-h * 72 + 48) / 96);
}

void TFont::SetSize(int points) {
  // 10 points give (960 + 36) / 72 = 13 pixels, stored as -13, which Size turns back into 10.
  int px = points >= 0 ? (points * 96 + 36) / 72 : -((-points * 96 + 36) / 72);
  SetHeight(-px);
}

void TFont::SetStyle(TFontStyles style) {
  if (style == m_style) return;
  m_style = style;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  Changed();
}

void TFont::Changed() {
  if (m_changed) m_changed();
}

}  // namespace vcl
