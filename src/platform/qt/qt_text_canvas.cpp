#include "platform/qt/qt_text_canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/int_convert.h"

namespace qtb {
namespace {

constexpr const char* Wine_Tahoma = "/usr/share/wine/fonts/tahoma.ttf";

QColor Qt_Color(int32_t color) {
  const uint32_t c = static_cast<uint32_t>(color);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QImage Image_Of(const raster::Surface& s) {
  return QImage(reinterpret_cast<uchar*>(s.bits), s.width, s.height,
                static_cast<qsizetype>(s.stride) * 4, QImage::Format_RGB32);
}

// Rounds a value expected in [lo, hi]; NaN or anything outside gives `fallback`.
int Round_In(double v, int lo, int hi, int fallback) {
  const int64_t r = Round_To_Int(v);
  return r == INT64_MIN || r < lo || r > hi ? fallback : static_cast<int>(r);
}

bool Usable(const raster::Surface& s) { return s.bits && s.width > 0 && s.height > 0; }

// QPainter marks the pixels it writes as opaque in the top byte; the bitmap keeps it 0.
void Clear_Top_Bytes(const raster::Surface& s, QRect r) {
  r = r.intersected(QRect(0, 0, s.width, s.height));
  for (int y = r.top(); y <= r.bottom(); ++y) {
    uint32_t* p = s.bits + static_cast<ptrdiff_t>(y) * s.stride;
    for (int x = r.left(); x <= r.right(); ++x) p[x] &= 0x00FFFFFFu;
  }
}

// A rectangle [x1, x2) x [y1, y2) given in ints, as a QRect that cannot overflow.
QRect Box(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  auto c = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
  return QRect(QPoint(c(x1), c(y1)), QPoint(c(x2) - 1, c(y2) - 1));
}

// Whether any part of [x1, x2) x [y1, y2) can be on the surface; QPainter works in floats and
// is not given shapes of far-away coordinates.
bool Near(const raster::Surface& s, int x1, int y1, int x2, int y2) {
  constexpr int64_t margin = 1 << 20;
  return x2 > -margin && y2 > -margin && x1 < s.width + margin && y1 < s.height + margin &&
         int64_t{x2} - x1 < 4 * margin && int64_t{y2} - y1 < 4 * margin;
}

// The outline of an aliased QPainter shape in rect (x, y, w, h) covers x .. x + w; ours stop
// one pixel short of the right and bottom edges.
QRectF Shape_Rect(int x1, int y1, int x2, int y2) {
  return QRectF(x1, y1, double(x2) - x1 - 1, double(y2) - y1 - 1);
}

// The text cell of a font per pixel of em: the ascent and descent the font declares for whole
// lines of screen text (its OS/2 "Windows" metrics, which include the internal leading), else
// those Qt reports.
struct Cell_Metrics {
  double ascent = 1, descent = 0;
};
Cell_Metrics Cell_Metrics_Of(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
  const double upem = raw.isValid() ? raw.unitsPerEm() : 0;
  if (os2.size() >= 78 && upem > 0) {
    auto u16 = [&os2](int at) {
      return (static_cast<uint8_t>(os2[at]) << 8) | static_cast<uint8_t>(os2[at + 1]);
    };
    const double a = u16(74) / upem, d = u16(76) / upem;
    if (a > 0 && a < 4 && d >= 0 && d < 4) return {a, d};
  }
  const QFontMetricsF m(font);
  const double px = font.pixelSize() > 0 ? font.pixelSize() : 1;
  return {std::max(m.ascent() / px, 0.1), std::max(m.descent() / px, 0.0)};
}

struct Cell {
  int ascent = 0, height = 0;
};
Cell Cell_Px(const Cell_Metrics& m, int px) {
  const int a = Round_In(m.ascent * px, 0, 8 * Max_Font_Height_Px, px);
  const int d = Round_In(m.descent * px, 0, 8 * Max_Font_Height_Px, 0);
  return {a, a + d};
}

}  // namespace

QString Screen_Font_Family() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(Wine_Tahoma);
    if (id >= 0) {
      const QStringList names = QFontDatabase::applicationFontFamilies(id);
      if (!names.isEmpty()) return names.first();
    }
    return QString(Fallback_Font_Family);
  }();
  return family;
}

Qt_Text_Shapes::Qt_Text_Shapes(bool glyph_cache) : glyph_cache_(glyph_cache) {
  Screen_Font_Family();
  placed_.reserve(Glyph_Cache::Max_Text_Bytes);
  laid_out_text_.reserve(Glyph_Cache::Max_Text_Bytes);
}

Qt_Text_Shapes::Entry& Qt_Text_Shapes::Entry_Of(const Canvas_Font& f) {
  for (Entry& e : cache_)
    if (e.used && e.height == f.Height && e.bold == f.Bold && e.name == f.Name) return e;
  const QString name = QString::fromStdString(f.Name);
  QFont font(QFontDatabase::hasFamily(name) ? name : QString(Fallback_Font_Family));
  font.setBold(f.Bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  const int h = Font_Height_Px(f);
  font.setPixelSize(h);
  const Cell_Metrics cm = Cell_Metrics_Of(font);
  // The character height is the em; a positive height is the whole cell, ascent and descent.
  int px = h;
  if (f.Height > 0) {
    px = Round_In(h / (cm.ascent + cm.descent), 1, Max_Font_Height_Px, h);
    while (px > 1 && Cell_Px(cm, px).height > h) --px;
    font.setPixelSize(px);
  }
  const Cell c = Cell_Px(cm, px);
  Entry& e = cache_[next_];
  next_ = (next_ + 1) % cache_.size();
  laid_out_ = nullptr;  // the cache it was laid out by may go now
  e = Entry{f.Name, f.Height, f.Bold, true, Resolved{font, c.ascent, c.height, QFontMetrics(font)}, nullptr};
  if (glyph_cache_ && px <= Glyph_Cache::Max_Pixel_Size) e.glyphs = std::make_unique<Glyph_Cache>(font, c.ascent);
  return e;
}

const Qt_Text_Shapes::Resolved& Qt_Text_Shapes::Resolve(const Canvas_Font& font) { return Entry_Of(font).resolved; }

size_t Qt_Text_Shapes::Glyph_Count() const {
  size_t n = 0;
  for (const Entry& e : cache_)
    if (e.glyphs) n += e.glyphs->Glyph_Count();
  return n;
}

const Qt_Text_Shapes::Rendered& Qt_Text_Shapes::Render(const Canvas_Font& font, std::string_view text) {
  key_.clear();
  key_ += font.Name;
  key_ += '\0';
  key_.append(reinterpret_cast<const char*>(&font.Height), sizeof font.Height);
  key_ += font.Bold ? '1' : '0';
  key_.append(text);
  if (const auto it = rendered_.find(key_); it != rendered_.end()) return it->second;
  if (rendered_.size() >= Max_Rendered) rendered_.clear();
  const Resolved& r = Resolve(font);
  const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  Rendered out{r.metrics.horizontalAdvance(t), Render_Text_Ink(r.font, r.metrics, r.ascent, t)};
  return rendered_.emplace(key_, std::move(out)).first->second;
}

int Qt_Text_Shapes::Text_Width(const Canvas_Font& font, std::string_view text) {
  if (text.empty()) return 0;
  Entry& e = Entry_Of(font);
  int width = 0;
  if (Lay_Out(e, text, width)) return width;
  return Render(font, text).width;
}

// The text laid out last by a glyph cache is kept with its layout: TextOut asks for the width of
// the text it has just drawn.
bool Qt_Text_Shapes::Lay_Out(Entry& e, std::string_view text, int& width) {
  if (!e.glyphs) return false;
  if (e.glyphs.get() == laid_out_ && text == laid_out_text_) {
    width = laid_out_width_;
    return true;
  }
  laid_out_ = nullptr;
  if (!e.glyphs->Lay_Out(text, placed_, width)) return false;
  laid_out_ = e.glyphs.get();
  laid_out_text_.assign(text);
  laid_out_width_ = width;
  return true;
}

void Qt_Text_Shapes::Text_Out(const raster::Surface& s, int x, int y, std::string_view text,
                              const Canvas_Font& font, const Canvas_Brush& brush) {
  if (!Usable(s) || text.empty()) return;
  Entry& e = Entry_Of(font);
  int width = 0;
  if (Lay_Out(e, text, width)) {
    Fill_Cell(s, x, y, width, e.resolved.cell_height, brush);
    Ink_Box box;
    e.glyphs->Compose(placed_, box, ink_);
    Blend_Ink(s, x, y, box, ink_.data(), font);
    return;
  }
  const Rendered& t = Render(font, text);  // the same font entry: it is not dropped
  Fill_Cell(s, x, y, t.width, e.resolved.cell_height, brush);
  Blend_Ink(s, x, y, t.ink.box, t.ink.coverage.data(), font);
}

// With a solid brush, the text cell first takes the brush colour.
void Qt_Text_Shapes::Fill_Cell(const raster::Surface& s, int x, int y, int width, int height,
                               const Canvas_Brush& brush) {
  if (brush.Style != Brush_Style::Solid) return;
  const QRect cell = Box(x, y, int64_t{x} + width, int64_t{y} + height);
  raster::Fill_Rect(s, cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1, raster::Pixel_Of(brush.Color));
}

// A text's ink in the font's colour, its box placed relative to the cell at (x, y).
void Qt_Text_Shapes::Blend_Ink(const raster::Surface& s, int x, int y, const Ink_Box& box, const uint8_t* coverage,
                               const Canvas_Font& font) {
  raster::Blend_Coverage(s, int64_t{x} + box.left, int64_t{y} + box.top, coverage, box.width, box.height,
                         raster::Pixel_Of(font.Color));
}

namespace {

// Draws an aliased ellipse or pie in the box (x1, y1)-(x2, y2) with QPainter on image `img`,
// whose pixel (0, 0) stands for surface pixel (ox, oy).
void Paint_Round_Shape(QImage& img, int ox, int oy, const Qt_Text_Shapes::Round_Shape_Key& k, int x1,
                       int y1, int x2, int y2, const QColor& pen, const QColor* brush) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(pen, 0));  // cosmetic: one pixel
  if (brush) p.setBrush(*brush);
  else p.setBrush(Qt::NoBrush);
  p.translate(-ox, -oy);
  if (k.pie) p.drawPie(Shape_Rect(x1, y1, x2, y2), k.start16, k.span16);
  else p.drawEllipse(Shape_Rect(x1, y1, x2, y2));
}

}  // namespace

// The pen and brush pixels of a round shape in its box (with a pixel of margin all round), drawn
// once in two marker colours; aliased drawing writes either colour whole or nothing.
const Qt_Text_Shapes::Round_Shape& Qt_Text_Shapes::Round_Shape_Of(const Round_Shape_Key& k) {
  for (const auto& [key, shape] : shapes_)
    if (key == k) return shape;
  if (shapes_.size() >= Max_Round_Shapes) shapes_.clear();
  Round_Shape out;
  out.width = k.width + 2;
  out.height = k.height + 2;
  const QRgb pen_marker = qRgb(255, 0, 0), brush_marker = qRgb(0, 255, 0);
  QImage img(out.width, out.height, QImage::Format_RGB32);
  img.fill(Qt::black);
  const QColor brush(brush_marker);
  Paint_Round_Shape(img, -1, -1, k, 0, 0, k.width, k.height, QColor(pen_marker), k.filled ? &brush : nullptr);
  out.role.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < out.width; ++x) {
      const QRgb v = row[x] & 0xFFFFFFu;
      out.role[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
          v == (pen_marker & 0xFFFFFFu) ? 1 : v == (brush_marker & 0xFFFFFFu) ? 2 : 0;
    }
  }
  shapes_.emplace_back(k, std::move(out));
  return shapes_.back().second;
}

void Qt_Text_Shapes::Draw_Round_Shape(const raster::Surface& s, int x1, int y1, int x2, int y2,
                                      const Round_Shape_Key& k, const Canvas_Pen& pen,
                                      const Canvas_Brush& brush) {
  if (int64_t{k.width + 2} * (k.height + 2) > Max_Round_Shape_Pixels) {
    // Too large to keep: drawn straight onto the bitmap.
    QImage img = Image_Of(s);
    const QColor fill = Qt_Color(brush.Color);
    Paint_Round_Shape(img, 0, 0, k, x1, y1, x2, y2, Qt_Color(pen.Color), k.filled ? &fill : nullptr);
    Clear_Top_Bytes(s, Box(x1, y1, x2, y2).adjusted(-1, -1, 1, 1));
    return;
  }
  const Round_Shape& shape = Round_Shape_Of(k);
  const uint32_t pixel[3] = {0, raster::Pixel_Of(pen.Color), raster::Pixel_Of(brush.Color)};
  const int64_t left = int64_t{x1} - 1, top = int64_t{y1} - 1;
  const int64_t xa = std::max<int64_t>(left, 0), xb = std::min<int64_t>(left + shape.width, s.width);
  const int64_t ya = std::max<int64_t>(top, 0), yb = std::min<int64_t>(top + shape.height, s.height);
  for (int64_t y = ya; y < yb; ++y) {
    uint32_t* row = s.bits + y * s.stride;
    const uint8_t* role = shape.role.data() + (y - top) * shape.width - left;
    for (int64_t x = xa; x < xb; ++x)
      if (role[x] != 0) row[x] = pixel[role[x]];
  }
}

void Qt_Text_Shapes::Ellipse(const raster::Surface& s, int x1, int y1, int x2, int y2,
                             const Canvas_Pen& pen, const Canvas_Brush& brush) {
  if (!Usable(s) || x2 <= x1 || y2 <= y1 || !Near(s, x1, y1, x2, y2)) return;
  const Round_Shape_Key k{x2 - x1, y2 - y1, brush.Style == Brush_Style::Solid, false, 0, 0};
  Draw_Round_Shape(s, x1, y1, x2, y2, k, pen, brush);
}

void Qt_Text_Shapes::Pie(const raster::Surface& s, int x1, int y1, int x2, int y2, int x3, int y3,
                         int x4, int y4, const Canvas_Pen& pen, const Canvas_Brush& brush) {
  if (!Usable(s) || x2 <= x1 || y2 <= y1 || !Near(s, x1, y1, x2, y2)) return;
  // The rays through (x3, y3) and (x4, y4) meet the ellipse at the parametric angles QPainter
  // takes: each ray direction scaled by the semi-axes (y grows downwards on the bitmap).
  const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
  const double a = (double(x2) - x1) / 2, b = (double(y2) - y1) / 2;
  auto angle = [&](int x, int y) {
    return std::atan2(-(y - cy) / b, (x - cx) / a) * 180 / M_PI;
  };
  const double start = angle(x3, y3);
  double span = std::fmod(angle(x4, y4) - start, 360.0);
  if (span <= 0) span += 360;
  const int start16 = Round_In(start * 16, -360 * 16, 360 * 16, 0);
  int span16 = Round_In(span * 16, 0, 360 * 16, 360 * 16);
  if (span16 == 0) span16 = 360 * 16;
  const Round_Shape_Key k{x2 - x1, y2 - y1, brush.Style == Brush_Style::Solid, true, start16, span16};
  Draw_Round_Shape(s, x1, y1, x2, y2, k, pen, brush);
}

}  // namespace qtb
