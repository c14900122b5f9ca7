#include "display/smith_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/plot_math.h"
#include "display/services.h"
#include "platform/canvas/canvas.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/colors.h"
#include "window_state/plot_geometry.h"

namespace {

constexpr double Smith_Values[5] = {0.2, 0.5, 1, 2, 5};
// R / (1 + r) over R / 2 for each of Smith_Values: the resistance circles' radii.
constexpr double Circle_Factors[5] = {1.6666666, 1.3333334, 1, 0.6666667, 0.33333334};
constexpr int Coordinate_Limit = 16384;

struct Chart_Geometry {
  int r, cx, cy;
};

Chart_Geometry Geometry() {
  Chart_Geometry g;
  g.r = Plot_Height < 0.9 * Plot_Width ? Plot_Height / 2 : static_cast<int>(0.45 * Plot_Width);
  g.cx = Plot_Left + Plot_Width / 2;
  g.cy = Plot_Top + Plot_Height / 2;
  return g;
}

// A chart point with its coordinates truncated toward zero (the grid's arcs).
Canvas_Point Arc_Point(const Chart_Geometry& g, Complex gamma) {
  const auto t = [](double v) {
    return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -double{Px_Limit}, double{Px_Limit}));
  };
  return {g.cx + t(gamma.Re() * g.r), g.cy - t(gamma.Im() * g.r)};
}

int Font_Px(const Chart_Geometry& g) { return g.r > 200 ? 13 : 11; }

// Writes a label at (tx, ty), kept inside the plot: the overlay paints the border over
// whatever lies outside it. A label that does not fit above or below the chart point p (the
// chart fills the plot's height) goes beside the point instead.
void Plot_Label(Canvas& c, const Chart_Geometry& g, Canvas_Point p, int tx, int ty, std::string_view text) {
  const int w = c.TextWidth(text), h = Font_Px(g) + 3;
  const int top = Plot_Top + 1, bottom = Plot_Top + Plot_Height - h;
  if (ty < top || ty > bottom) {
    ty = std::clamp(ty, top, std::max(top, bottom));
    tx = p.x + 4;
  }
  tx = std::clamp(tx, Plot_Left + 1, std::max(Plot_Left + 1, Plot_Left + Plot_Width - w));
  c.TextOut(tx, ty, text);
}

// A label just outside the unit circle at the chart point p, on the side away from the centre.
void Outer_Label(Canvas& c, const Chart_Geometry& g, Canvas_Point p, std::string_view text) {
  const int h = Font_Px(g);
  const double dx = p.x - g.cx, dy = p.y - g.cy;
  const double len = std::hypot(dx, dy);
  const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : -1;
  const int x = p.x + static_cast<int>(std::lround(ux * 4)), y = p.y + static_cast<int>(std::lround(uy * 4));
  const int w = c.TextWidth(text);
  const int tx = ux < -0.3 ? x - w : ux > 0.3 ? x : x - w / 2;
  const int ty = uy < -0.3 ? y - h - 2 : uy > 0.3 ? y : y - h / 2 - 2;
  Plot_Label(c, g, p, tx, ty, text);
}

// The trace's points, kept between frames.
std::vector<Canvas_Point> trace_points;

}  // namespace

Complex Gamma_From_Z(Complex z) { return (z - Complex(1, 0)) / (z + Complex(1, 0)); }

void Draw_Smith_Chart(Canvas& c, double r0) {
  const Chart_Geometry g = Geometry();
  const int R = g.r;
  const int h = Font_Px(g);
  c.Font.Name = "Tahoma";
  c.Font.Height = -h;
  c.Font.Bold = false;
  c.Font.Color = Color_Grid_Frame;
  c.Brush.Color = Color_Background;
  c.Brush.Style = Brush_Style::Solid;
  c.Pen.Color = Color_Grid;

  c.Ellipse(g.cx - R, g.cy - R, g.cx + R, g.cy + R);
  c.Brush.Style = Brush_Style::Clear;

  c.MoveTo(g.cx - R, g.cy);
  c.LineTo(g.cx + R, g.cy);

  for (const double f : Circle_Factors) {
    const int radius = static_cast<int>(Round_To_Int(R * 0.5 * f));
    const int centre = g.cx + R - radius;
    c.Ellipse(centre - radius, g.cy - radius, centre + radius, g.cy + radius);
  }

  // Reactance arcs from the unit circle towards the right end, +x then -x.
  for (const double x : Smith_Values) {
    for (const double sx : {x, -x}) {
      const Canvas_Point start = Arc_Point(g, Gamma_From_Z(Complex(0.001, sx)));
      c.MoveTo(start.x, start.y);
      for (double r = 0.001; r < 1000; r *= 1.2) {
        const Canvas_Point p = Arc_Point(g, Gamma_From_Z(Complex(r, sx)));
        c.LineTo(p.x, p.y);
      }
    }
  }

  // Labels in ohms of r0.
  for (const double x : Smith_Values) {
    const std::string value = Format_Short_Number(x * r0);
    Outer_Label(c, g, Arc_Point(g, Gamma_From_Z(Complex(0, x))), "j" + value);
    Outer_Label(c, g, Arc_Point(g, Gamma_From_Z(Complex(0, -x))), "-j" + value);
  }
  Plot_Label(c, g, {g.cx - R, g.cy}, g.cx - R - 4 - c.TextWidth("0"), g.cy - h / 2 - 2, "0");
  Plot_Label(c, g, {g.cx + R, g.cy}, g.cx + R + 4, g.cy - h / 2 - 2, "Inf");
  for (int k = 0; k < 5; ++k) {
    const int radius = static_cast<int>(Round_To_Int(R * 0.5 * Circle_Factors[k]));
    c.TextOut(g.cx + R - 2 * radius + 2, g.cy + 1, Format_Short_Number(Smith_Values[k] * r0));
  }

  c.Pen.Color = Color_Grid_Frame;
  c.Ellipse(g.cx - R, g.cy - R, g.cx + R, g.cy + R);
}

Canvas_Point Smith_Point(Complex gamma) {
  const Chart_Geometry g = Geometry();
  const auto coordinate = [](int centre, double offset) {
    const int64_t v = int64_t{centre} + Round_Clamp(offset, -2 * Coordinate_Limit, 2 * Coordinate_Limit, 0);
    return static_cast<int>(std::clamp<int64_t>(v, -Coordinate_Limit, Coordinate_Limit - 1));
  };
  return {coordinate(g.cx, gamma.Re() * g.r), coordinate(g.cy, -gamma.Im() * g.r)};
}

void Draw_Smith_Trace(Canvas& c, std::span<const Complex> gamma, int count, int break_index, int32_t color,
                      int marker_index) {
  const int n = std::min<int64_t>(std::max(count, 0), static_cast<int64_t>(gamma.size()));
  if (n == 0) return;
  c.Pen.Color = color;
  std::vector<Canvas_Point>& run = trace_points;
  run.clear();
  bool marked = false;
  Canvas_Point mark;
  auto flush = [&] {
    if (run.size() >= 2) c.Polyline(run);
    run.clear();
  };
  for (int i = 0; i < n; ++i) {
    const Canvas_Point p = Smith_Point(gamma[i]);
    if (i == break_index) flush();
    run.push_back(p);
    if (i == marker_index) {
      marked = true;
      mark = p;
    }
  }
  flush();
  if (marked) {
    const int x = mark.x, y = mark.y;
    const Canvas_Point octagon[8] = {{x - 3, y - 1}, {x - 1, y - 3}, {x + 1, y - 3}, {x + 3, y - 1},
                                     {x + 3, y + 1}, {x + 1, y + 3}, {x - 1, y + 3}, {x - 3, y + 1}};
    c.Brush.Color = Color_Background;
    c.Brush.Style = Brush_Style::Solid;
    c.Polygon(octagon);
  }
}
