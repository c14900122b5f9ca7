/*
 * Turns each drawing call into a Canvas_Call at the end of Calls, so the list keeps the order in
 * which a painter drew. The overrides differ only in which points and which colour they hand to
 * Log, which adds the pen, brush and font. MoveTo, LineTo and TextOut also keep the pen position
 * going, since a later LineTo is logged from where the pen stands. Of_Kind and Texts copy entries
 * out of the list and leave it as it is.
 */
#include "support/recording_canvas.h"

#include <algorithm>
#include <climits>
#include <iomanip>

#include "platform/canvas/bitmap.h"

namespace {

// The switch has no default, so a compiler can warn when a new kind lacks its name; a value
// outside the enum gives "?".
const char* Kind_Name(Canvas_Call_Kind k) {
  switch (k) {
    case Canvas_Call_Kind::MoveTo: return "MoveTo";
    case Canvas_Call_Kind::LineTo: return "LineTo";
    case Canvas_Call_Kind::Polyline: return "Polyline";
    case Canvas_Call_Kind::Column_Strokes: return "Column_Strokes";
    case Canvas_Call_Kind::Rectangle: return "Rectangle";
    case Canvas_Call_Kind::FillRect: return "FillRect";
    case Canvas_Call_Kind::Polygon: return "Polygon";
    case Canvas_Call_Kind::Ellipse: return "Ellipse";
    case Canvas_Call_Kind::Pie: return "Pie";
    case Canvas_Call_Kind::TextOut: return "TextOut";
    case Canvas_Call_Kind::Draw: return "Draw";
    case Canvas_Call_Kind::Draw_Transparent: return "Draw_Transparent";
  }
  return "?";
}

}  // namespace

// Lets a test print a call in readable form, such as: LineTo (1,2) (3,4) colour 0x0000ff.
std::ostream& operator<<(std::ostream& os, const Canvas_Call& c) {
  os << Kind_Name(c.kind);
  for (const Canvas_Point& p : c.points) os << " (" << p.x << "," << p.y << ")";
  // Hex and the fill character stick to a stream, so both are put back for whatever the caller
  // prints next; the width of 6 holds for one value only and is a minimum, so -1 prints as
  // ffffffff.
  os << " colour 0x" << std::hex << std::setw(6) << std::setfill('0') << c.color << std::dec
     << std::setfill(' ');
  if (c.kind == Canvas_Call_Kind::TextOut) os << " \"" << c.text << "\"";
  return os;
}

std::vector<Canvas_Call> Recording_Canvas::Of_Kind(Canvas_Call_Kind kind) const {
  std::vector<Canvas_Call> out;
  for (const Canvas_Call& c : Calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::vector<std::string> Recording_Canvas::Texts() const {
  std::vector<std::string> out;
  for (const Canvas_Call& c : Calls)
    if (c.kind == Canvas_Call_Kind::TextOut) out.push_back(c.text);
  return out;
}

// Pen, Brush and Font are copied as they stand now, so changing them after the call does not alter
// entries already logged.
void Recording_Canvas::Log(Canvas_Call_Kind kind, std::vector<Canvas_Point> points, int32_t color,
                           std::string text) {
  Calls.push_back({kind, std::move(points), color, std::move(text), Pen, Brush, Font});
}

void Recording_Canvas::MoveTo(int x, int y) {
  Log(Canvas_Call_Kind::MoveTo, {{x, y}}, Pen.Color);
  Canvas::MoveTo(x, y);
}

// Logs before moving the pen: the start point is the old position, and the end point becomes the
// start of the next line.
void Recording_Canvas::LineTo(int x, int y) {
  Log(Canvas_Call_Kind::LineTo, {pen_pos_, {x, y}}, Pen.Color);
  pen_pos_ = {x, y};
}

void Recording_Canvas::Polyline(std::span<const Canvas_Point> points) {
  Log(Canvas_Call_Kind::Polyline, {points.begin(), points.end()}, Pen.Color);
}

// Pairs top[i] with bottom[i] at column x0 + i and ignores the tail of the longer span. With x0 =
// 10, tops 1, 2 and bottoms 5, 6, 7 the points are (10,1) (10,5) (11,2) (11,6).
void Recording_Canvas::Column_Strokes(int x0, std::span<const int> top, std::span<const int> bottom) {
  std::vector<Canvas_Point> points;
  const size_t n = std::min(top.size(), bottom.size());
  for (size_t i = 0; i < n; ++i) {
    // The sum is made in 64 bits and then clamped, because x0 near INT32_MAX would overflow an
    // int.
    const int x = static_cast<int>(std::clamp<int64_t>(int64_t{x0} + static_cast<int64_t>(i), INT32_MIN, INT32_MAX));
    points.push_back({x, top[i]});
    points.push_back({x, bottom[i]});
  }
  Log(Canvas_Call_Kind::Column_Strokes, std::move(points), Pen.Color);
}

void Recording_Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  Log(Canvas_Call_Kind::Rectangle, {{x1, y1}, {x2, y2}}, Pen.Color);
}

void Recording_Canvas::FillRect(int x1, int y1, int x2, int y2) {
  Log(Canvas_Call_Kind::FillRect, {{x1, y1}, {x2, y2}}, Brush.Color);
}

void Recording_Canvas::Polygon(std::span<const Canvas_Point> points) {
  Log(Canvas_Call_Kind::Polygon, {points.begin(), points.end()}, Pen.Color);
}

void Recording_Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  Log(Canvas_Call_Kind::Ellipse, {{x1, y1}, {x2, y2}}, Pen.Color);
}

void Recording_Canvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Log(Canvas_Call_Kind::Pie, {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, Pen.Color);
}

// The text is copied into the log, as the view need not outlive the call.
void Recording_Canvas::TextOut(int x, int y, std::string_view text) {
  Log(Canvas_Call_Kind::TextOut, {{x, y}}, Font.Color, std::string(text));
  Pen_After_Text(x, y, TextWidth(text));
}

int Recording_Canvas::TextWidth(std::string_view text) { return Estimated_Text_Width(Font, text); }

// Only the position and size are kept, not the pixels or a reference to the bitmap.
void Recording_Canvas::Draw(int x, int y, const Bitmap& source) {
  Log(Canvas_Call_Kind::Draw, {{x, y}, {source.Width(), source.Height()}}, 0);
}

void Recording_Canvas::Draw_Transparent(int x, int y, const Bitmap& source, int32_t key_color) {
  Log(Canvas_Call_Kind::Draw_Transparent, {{x, y}, {source.Width(), source.Height()}}, key_color);
}
