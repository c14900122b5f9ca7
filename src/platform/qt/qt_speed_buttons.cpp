#include "platform/qt/qt_speed_buttons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace qtb {
namespace {

constexpr const char* Down_Look =
    "QToolButton:checked { background-color: #1c5aa6; color: white;"
    " border: 1px solid #0b2f5c; border-radius: 2px; }"
    "QToolButton:checked:disabled { background-color: #7d9cc4; color: #eef2f7; }";

// A signal edge with its arrow: rising from the low line on the left to the high line on the
// right, or falling from high to low.
QPixmap Edge_Picture(bool falling, const QColor& colour) {
  constexpr int W = 24, H = 14;
  QPixmap pm(W, H);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  const double low = H - 2, high = 2, x = W / 2.0;
  const double first = falling ? high : low, last = falling ? low : high;
  QPainterPath line;
  line.moveTo(1, first);
  line.lineTo(x, first);
  line.lineTo(x, last);
  line.lineTo(W - 1, last);
  p.drawPath(line);
  // The arrow head halfway up (or down) the edge.
  const double mid = H / 2.0, dir = falling ? 1 : -1;
  QPainterPath head;
  head.moveTo(x - 3.5, mid - 2 * dir);
  head.lineTo(x, mid + 2 * dir);
  head.lineTo(x + 3.5, mid - 2 * dir);
  head.closeSubpath();
  p.setBrush(colour);
  p.drawPath(head);
  return pm;
}

}  // namespace

void Style_Speed_Button(QToolButton* b, ctl::Speed_Button::Glyph face) {
  b->setStyleSheet(Down_Look);
  if (face != ctl::Speed_Button::Glyph::Edge) return;
  QIcon icon;
  const QColor text = b->palette().color(QPalette::ButtonText);
  icon.addPixmap(Edge_Picture(false, text), QIcon::Normal, QIcon::Off);
  icon.addPixmap(Edge_Picture(true, Qt::white), QIcon::Normal, QIcon::On);
  icon.addPixmap(Edge_Picture(false, Qt::gray), QIcon::Disabled, QIcon::Off);
  icon.addPixmap(Edge_Picture(true, QColor(0xee, 0xf2, 0xf7)), QIcon::Disabled, QIcon::On);
  b->setIcon(icon);
  b->setIconSize(QSize(24, 14));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

}  // namespace qtb
