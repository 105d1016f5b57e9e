// Text measuring and drawing on Qt 6, into 24-bit blue-green-red images.
// [X] fonts by name, pixel height (negative: em; positive: cell), bold/italic/underline/strike
// [X] cells as the desktop's classic metrics make them: ascent and descent from the font's
//     OS/2 "win" values, so a 12 px Tahoma line is 14 px high with its baseline at 12
// [X] one line or word-wrapped, left/right/centre, clipped
// [X] bold that shows: a bold face that draws no more ink than its regular one is struck twice
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <climits>
#include <cmath>
#include <map>
#include <tuple>

#include "vcl/gui/Native.h"

namespace vcl::native {
namespace {

struct Cell {
  int ascent = 0, descent = 0;
};

// The OS/2 table's usWinAscent and usWinDescent scaled to `pixels`, each rounded; Qt's own
// metrics when the font has no such table.
Cell CellOf(const QFont& font) {
  static std::map<std::tuple<QString, int, bool, bool>, Cell> cache;
  auto key = std::make_tuple(font.family(), font.pixelSize(), font.bold(), font.italic());
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  QFontMetrics fm(font);
  Cell cell{fm.ascent(), fm.descent()};
  QRawFont raw = QRawFont::fromFont(font);
  QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
  if (os2.size() >= 78 && raw.unitsPerEm() > 0) {
    auto u16 = [&](int at) {
      return (unsigned(std::uint8_t(os2[at])) << 8) | std::uint8_t(os2[at + 1]);
    };
    const double scale = font.pixelSize() / raw.unitsPerEm();
    cell = {int(std::lround(u16(74) * scale)), int(std::lround(u16(76) * scale))};
  }
  cache.emplace(key, cell);
  return cell;
}

QFont ToQFont(const TFont& f) {
  QFont font(QString::fromStdString(f.Name()));
  font.setBold(f.Style() & fsBold);
  font.setItalic(f.Style() & fsItalic);
  font.setUnderline(f.Style() & fsUnderline);
  font.setStrikeOut(f.Style() & fsStrikeOut);
  int height = f.Height();
  int em = 13;
  if (height < 0) {
    em = -height;
  } else if (height > 0) {
    // A positive height is the whole cell: find the em that fills it.
    font.setPixelSize(100);
    Cell c = CellOf(font);
    int cell = c.ascent + c.descent;
    em = cell > 0 ? int(std::lround(height * 100.0 / cell)) : height;
  }
  font.setPixelSize(std::max(1, em));
  return font;
}

// Ink of a few stems in `font`, as a sum of coverage.
long StemInk(const QFont& font) {
  const QString stems = QStringLiteral("Hlin");
  QFontMetrics fm(font);
  QImage image(fm.horizontalAdvance(stems) + 4, fm.height() + 2, QImage::Format_Grayscale8);
  image.fill(0);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(2, 1 + fm.ascent()), stems);
  }
  long ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += image.constScanLine(y)[x];
  return ink;
}

// Whether bold `font` is made bold by drawing it twice, 1 px apart, as the desktop does with a
// face it has to embolden itself. Some faces are bold in name only: fonts-wine's Tahoma Bold
// has the regular outlines, only spaced wider (just its bitmap strikes up to 12 px are bold,
// and Qt draws antialiased text from the outlines), and as it calls itself bold Qt does not
// embolden it either. A real bold face, or one Qt emboldens, draws clearly more ink than the
// regular one at the same size.
bool StruckTwice(const QFont& font) {
  if (!font.bold()) return false;
  static std::map<std::tuple<QString, int, bool>, bool> cache;
  auto key = std::make_tuple(font.family(), font.pixelSize(), font.italic());
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  QFont plain(font.family());
  plain.setPixelSize(font.pixelSize());
  plain.setItalic(font.italic());
  QFont bold = plain;
  bold.setBold(true);
  const bool twice = StemInk(bold) * 10 < StemInk(plain) * 11;
  cache.emplace(key, twice);
  return twice;
}

}  // namespace

TSize TextExtent(const TFont& font, const std::string& text, int wrapWidth) {
  EnsureEventLoop();
  QFont qf = ToQFont(font);
  QFontMetrics fm(qf);
  Cell cell = CellOf(qf);
  const int line = cell.ascent + cell.descent;
  QString s = QString::fromStdString(text);
  if (wrapWidth > 0) {
    QRect r = fm.boundingRect(QRect(0, 0, wrapWidth, INT_MAX / 2), Qt::TextWordWrap, s);
    int lines = std::max(1, int(std::lround(double(r.height()) / std::max(1, fm.lineSpacing()))));
    return {wrapWidth, lines * line};
  }
  return {fm.horizontalAdvance(s), line};
}

void DrawText(const Surface& target, const TRect& box, const TFont& font, const std::string& text,
              TAlignment alignment, bool wrap) {
  if (text.empty() || font.Color() == clNone || !target.bits) return;
  TRect clip = Intersect(box, target.clip);
  if (clip.IsEmpty()) return;
  EnsureEventLoop();
  QImage image(target.bits, target.width, target.height, qsizetype(target.stride),
               QImage::Format_BGR888);
  QPainter painter(&image);
  painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
  QFont qf = ToQFont(font);
  painter.setFont(qf);
  painter.setPen(QColor(ColorRed(font.Color()), ColorGreen(font.Color()), ColorBlue(font.Color())));
  QString s = QString::fromStdString(text);
  QFontMetrics fm(qf);
  Cell cell = CellOf(qf);
  int horizontal = alignment == taRightJustify ? Qt::AlignRight
                   : alignment == taCenter     ? Qt::AlignHCenter
                                               : Qt::AlignLeft;
  const int strikes = StruckTwice(qf) ? 2 : 1;
  if (wrap) {
    // Qt lays the lines out; they move down so the first baseline sits where the cell puts it.
    QRect r(box.Left, box.Top + cell.ascent - fm.ascent(), box.Width(), box.Height());
    for (int dx = 0; dx < strikes; ++dx)
      painter.drawText(r.translated(dx, 0), Qt::AlignTop | Qt::TextWordWrap | horizontal, s);
    return;
  }
  int width = fm.horizontalAdvance(s);
  int x = box.Left;
  if (alignment == taRightJustify) x = box.Right - width;
  if (alignment == taCenter) x = box.Left + (box.Width() - width) / 2;
  for (int dx = 0; dx < strikes; ++dx) painter.drawText(QPoint(x + dx, box.Top + cell.ascent), s);
}

}  // namespace vcl::native
