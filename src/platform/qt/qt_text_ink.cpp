#include "platform/qt/qt_text_ink.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>

namespace qtb {

Text_Ink Render_Text_Ink(const QFont& font, const QFontMetrics& metrics, int ascent, const QString& text) {
  Text_Ink out;
  // Ink may stand out of the cell (overhangs, synthetic bold); the margin takes the antialiased
  // edges.
  const QRect ink = metrics.boundingRect(text).translated(0, ascent).adjusted(-2, -2, 2, 2);
  if (ink.isEmpty() || int64_t{ink.width()} * ink.height() > Max_Ink_Pixels) return out;
  QImage img(ink.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPoint(-ink.left(), ascent - ink.top()), text);
  }
  // The box shrinks to the pixels drawn.
  int left = ink.width(), right = 0, top = ink.height(), bottom = 0;
  for (int y = 0; y < ink.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < ink.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      left = std::min(left, x), right = std::max(right, x + 1);
      top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
  }
  if (left >= right) return out;
  out.box = {ink.left() + left, ink.top() + top, right - left, bottom - top};
  out.coverage.resize(static_cast<size_t>(right - left) * static_cast<size_t>(bottom - top));
  uint8_t* to = out.coverage.data();
  for (int y = top; y < bottom; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = left; x < right; ++x) *to++ = static_cast<uint8_t>(qAlpha(row[x]));
  }
  return out;
}

}  // namespace qtb
