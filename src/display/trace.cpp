#include "display/trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "acquisition/services.h"
#include "display/plot_math.h"
#include "platform/canvas/canvas.h"
#include "window_state/colors.h"
#include "window_state/plot_geometry.h"

uint8_t Sinc_Used;

namespace {

constexpr int32_t Empty = No_Sample;           // a column without a value
constexpr int64_t Value_Px_Limit = 1 << 28;    // scaled values beyond it are drawn at it
constexpr int64_t Max_Columns_Width = 1 << 15;  // plot widths beyond any screen are cut to it
constexpr int64_t Max_Dim_Samples = int64_t{1} << 40;

struct Join {
  int x0, y0, x1, y1;
};

// Working storage of the curves, kept between calls: it grows with the plot and is never
// allocated per frame. GUI thread only.
struct Trace_Work {
  std::vector<int32_t> col_min, col_max;         // per column, in scaled pixels above the bottom
  std::vector<int> top[2], bottom[2];            // strokes per colour (0 full, 1 dimmed)
  std::vector<Join> joins[2];
  size_t join_count[2] = {0, 0};

  void Prepare(size_t columns) {
    if (col_min.size() < columns) {
      for (auto* v : {&col_min, &col_max}) v->resize(columns);
      for (int c = 0; c < 2; ++c) {
        top[c].resize(columns);
        bottom[c].resize(columns);
        joins[c].resize(columns);
      }
    }
    std::fill_n(col_min.begin(), columns, Empty);
    std::fill_n(col_max.begin(), columns, Empty);
    for (int c = 0; c < 2; ++c) {
      std::fill_n(top[c].begin(), columns, 1);  // top > bottom: no stroke
      std::fill_n(bottom[c].begin(), columns, 0);
      join_count[c] = 0;
    }
  }
};

Trace_Work work;

// The extreme code of a run of samples, leaving out missing ones.
struct Extremes {
  int32_t code;
  bool present;
};
Extremes Lowest(const int32_t* p, int64_t n) {
  int32_t m = No_Sample;  // the largest code: only missing samples leave it
  for (int64_t k = 0; k < n; ++k) m = std::min(m, p[k]);
  return {m, m != No_Sample};
}
Extremes Highest(const int32_t* p, int64_t n) {
  int32_t m = INT32_MIN;
  for (int64_t k = 0; k < n; ++k) m = std::max(m, p[k] == No_Sample ? INT32_MIN : p[k]);
  if (m != INT32_MIN) return {m, true};
  for (int64_t k = 0; k < n; ++k)  // all missing, or the smallest code itself
    if (p[k] != No_Sample) return {m, true};
  return {m, false};
}

// Whether a vector into the next column of whole samples is drawn as an upright step in that
// column: its stroke reaches the previous column's nearer end. The two samples lie less than a
// pixel apart, and a line from column to column would cross into the next column halfway up,
// drawing a level that no sample holds (a square wave's edge with a kink at half height).
// Columns further apart (fewer samples than pixels) and sin(x)/x's tenths keep their lines.
bool Upright_Step(bool sinc, int64_t columns_apart, int32_t lo, int32_t hi) {
  return !sinc && columns_apart == 1 && lo <= hi;
}

struct Cursor_Mark {
  bool found = false;
  int64_t column = 0, y = 0;
};

}  // namespace

void Draw_Trace(Canvas& canvas, int mode, int x0, int y0, std::span<const int32_t> min_array,
                std::span<const int32_t> max_array, int count, int32_t color, double gain,
                int frame_zero, int shown_zero, double px_per_sample, int first_index,
                double shift, uint8_t flag, int cursor1, int cursor2, const Frame_Record& record) {
  if (count <= 0 || !(px_per_sample > 0) || !std::isfinite(px_per_sample) || Plot_Width <= 0) return;
  // The samples that exist (a count beyond the arrays is cut to them), and the end of the walk:
  // it runs over count samples from the first index, so a negative first index ends it early.
  const int64_t n = std::min<int64_t>({int64_t{count}, static_cast<int64_t>(min_array.size()),
                                       static_cast<int64_t>(max_array.size())});
  const int64_t i_end = std::min<int64_t>(n, int64_t{first_index} + count);
  const double px = px_per_sample;
  const int64_t pw = std::min<int64_t>(Plot_Width, Max_Columns_Width);
  const int64_t last_column = 2 * pw;

  // A ring record dims a quarter division after its write position, never fewer than 5 samples.
  const double quarter = Plot_Div_X * 0.25 / px;
  const int64_t dim_n = !(quarter < static_cast<double>(Max_Dim_Samples)) ? Max_Dim_Samples
                        : std::max<int64_t>(5, static_cast<int64_t>(std::max(quarter, 0.0)));
  const bool ring = flag == 1 && record.Ring_Record() == 1;
  const int64_t ring_from = record.Ring_Write_Pos(), ring_to = ring_from + dim_n;

  const bool sinc = mode == Trace_Sinc && record.Sample_Period_Ps() <= 5000 && px >= 0.9;
  if (sinc) Sinc_Used = 1;

  const double s = px * shift;
  const int64_t s_int = Round_Clamp(s, -Px_Limit / 4, Px_Limit / 4, 0);
  const double s_frac = std::isfinite(s) ? s - static_cast<double>(s_int) : 0.0;
  const int64_t stop_after = pw + s_int;  // columns past it are beyond the plot's right edge

  work.Prepare(static_cast<size_t>(last_column + 1));
  int32_t* col_min = work.col_min.data();
  int32_t* col_max = work.col_max.data();

  // The screen code of a sample in pixels above the bottom; false for no sample.
  const double y_scale = Plot_Y_Scale;
  auto scaled = [&](int32_t v, int32_t& y) {
    if (v == No_Sample) return false;
    const double d = ((static_cast<double>(v) - frame_zero) * gain + shown_zero) * y_scale;
    if (std::isnan(d)) return false;
    y = static_cast<int32_t>(Round_Clamp(d, -Value_Px_Limit, Value_Px_Limit, 0));
    return true;
  };

  // Sampling pass: every column gets the lowest and the highest value of its samples.
  int64_t dim_open = -1, dim_close = -1;
  Cursor_Mark marks[2];
  const int32_t* lower_codes = min_array.data();
  const int32_t* upper_codes = max_array.data();
  int64_t filled = -1;  // the last column that was filled
  auto take = [&](int64_t x, int32_t lo, bool has_lo, int32_t hi, bool has_hi) {
    if (has_lo && (col_min[x] == Empty || lo < col_min[x])) col_min[x] = lo;
    if (has_hi && (col_max[x] == Empty || hi > col_max[x])) col_max[x] = hi;
    if (has_lo || has_hi) filled = std::max(filled, x);
  };
  // The column of tenth k of a sample past the first index (negative positions go to column 0).
  auto column_of_tenth = [&](int64_t k) {
    return Round_Clamp(static_cast<double>(k) * px * 0.1 - s_frac, 0, last_column + 1, 0);
  };

  if (sinc || !std::isfinite(gain)) {
    // Tenth by tenth (whole samples only without sin(x)/x).
    const int step = sinc ? 1 : 10;
    for (int64_t k = first_index < 0 ? -int64_t{first_index} * 10 : 0; k < int64_t{count} * 10; k += step) {
      const int64_t x = column_of_tenth(k);
      const int64_t i = first_index + k / 10;
      if (x > last_column || i >= n) break;
      const int tenth = static_cast<int>(k % 10);
      int32_t lo = 0, hi = 0;
      bool has_lo, has_hi;
      if (sinc) {
        const int32_t v = tenth == 0 ? lower_codes[i]
                                     : Sinc_Interpolate(min_array, static_cast<int>(i), tenth, static_cast<int>(n));
        has_lo = has_hi = scaled(v, lo);
        hi = lo;
      } else {
        has_lo = scaled(lower_codes[i], lo);
        has_hi = scaled(upper_codes[i], hi);
      }
      if (ring) {
        if (dim_open < 0 && i >= ring_from && i < ring_to) dim_open = x;
        else if (dim_open >= 0 && dim_close < 0 && i >= ring_to) dim_close = x;
      }
      take(x, lo, has_lo, hi, has_hi);
      if (tenth == 0 && has_lo) {
        if (i == cursor1) marks[0] = {true, x, lo};
        if (i == cursor2) marks[1] = {true, x, lo};
      }
      if (x > stop_after) break;
    }
  } else {
    // Whole samples, a column at a time: the samples of one column are a run of the arrays,
    // reduced to their extremes before scaling (the scaling is monotonic, rising with a
    // positive gain, falling with a negative one).
    auto column_of = [&](int64_t i) { return column_of_tenth((i - first_index) * 10); };
    const bool rising = gain >= 0;
    for (int64_t i = std::max<int64_t>(first_index, 0); i < i_end;) {
      const int64_t x = column_of(i);
      if (x > last_column) break;
      int64_t j = i + 1;  // past a column beyond the right edge only its first sample counts
      if (x <= stop_after) {
        // The first sample of the next column: estimated, then settled by column_of itself.
        const double estimate = std::ceil((static_cast<double>(x) + 0.5 + s_frac) / px) + first_index;
        j = !(estimate > static_cast<double>(i + 1))  ? i + 1
            : estimate < static_cast<double>(i_end)     ? static_cast<int64_t>(estimate)
                                                        : i_end;
        while (j < i_end && column_of(j) <= x) ++j;
        while (j > i + 1 && column_of(j - 1) > x) --j;
      }
      const int64_t n = j - i;
      const Extremes lower = rising ? Lowest(lower_codes + i, n) : Highest(lower_codes + i, n);
      const Extremes upper = rising ? Highest(upper_codes + i, n) : Lowest(upper_codes + i, n);
      int32_t lo = 0, hi = 0;
      const bool has_lo = lower.present && scaled(lower.code, lo);
      const bool has_hi = upper.present && scaled(upper.code, hi);
      if (ring) {
        if (dim_open < 0 && std::max(i, ring_from) < std::min(j, ring_to)) dim_open = x;
        if (dim_open >= 0 && dim_close < 0 && j - 1 >= ring_to) dim_close = x;
      }
      take(x, lo, has_lo, hi, has_hi);
      for (int m = 0; m < 2; ++m) {
        const int64_t c = m == 0 ? cursor1 : cursor2;
        int32_t y = 0;
        if (c >= i && c < j && scaled(lower_codes[c], y)) marks[m] = {true, x, y};
      }
      if (x > stop_after) break;
      i = j;
    }
  }
  if (filled < 0) return;

  // Drawing pass: strokes and joins, sorted by colour. All dimmed lines go first: the only
  // place a full-colour line meets a dimmed one is the join out of the dimmed span, which is
  // drawn after it.
  const int64_t X = Clamp_Px(int64_t{x0} - s_int);
  const int64_t Y = Clamp_Px(int64_t{y0} + Plot_Height);
  bool have_prev = false;
  int64_t prev_x = 0;
  int32_t prev_min = 0, prev_max = 0;
  for (int64_t x = 0; x <= filled; ++x) {
    if (x == dim_open && x != 0) {  // no vector joins into the dimmed span
      have_prev = false;
      continue;
    }
    const int32_t lo = col_min[x], hi = col_max[x];
    if (lo == Empty || hi == Empty) continue;
    const int c = dim_open >= 0 && x >= dim_open && (dim_close < 0 || x < dim_close) ? 1 : 0;
    bool joined = false;
    int32_t stroke_lo = lo, stroke_hi = hi;  // the stroke's span, with an upright step
    if (mode != Trace_Dots && have_prev) {
      const bool below = lo < prev_max && prev_min >= hi;  // wholly below the previous column
      const bool above = !below && lo >= prev_max;        // wholly above it
      if ((below || above) && Upright_Step(sinc, x - prev_x, lo, hi)) {
        if (below) stroke_hi = prev_min;
        else stroke_lo = prev_max;
      } else if (below) {
        work.joins[c][work.join_count[c]++] = {Clamp_Px(X + prev_x), Clamp_Px(Y - prev_min), Clamp_Px(X + x),
                                               Clamp_Px(Y - hi)};
        joined = true;
      } else if (above) {
        work.joins[c][work.join_count[c]++] = {Clamp_Px(X + prev_x), Clamp_Px(Y - prev_max), Clamp_Px(X + x),
                                               Clamp_Px(Y - lo)};
        joined = true;
      }
    }
    // The stroke runs from the lower value up to one past the upper one: both ends painted.
    if (!(mode != Trace_Dots && lo == hi && joined)) {
      if (lo <= hi) {
        work.top[c][x] = static_cast<int>(Y - stroke_hi);
        work.bottom[c][x] = static_cast<int>(Y - stroke_lo);
      } else {  // an upper value below the lower one: the line still runs from lower to upper + 1
        work.top[c][x] = static_cast<int>(Y - lo);
        work.bottom[c][x] = static_cast<int>(Y - hi - 2);
      }
    }
    have_prev = true;
    prev_x = x;
    prev_min = lo;
    prev_max = hi;
    if (x > stop_after) break;
  }

  const size_t columns = static_cast<size_t>(filled + 1);
  const int32_t pens[2] = {color, Blend_Color(color, Color_Background, 2)};
  for (int c : {1, 0}) {
    if (c == 1 && dim_open < 0) continue;  // no dimmed span
    canvas.Pen.Color = pens[c];
    canvas.Column_Strokes(static_cast<int>(X), std::span<const int>(work.top[c].data(), columns),
                          std::span<const int>(work.bottom[c].data(), columns));
    for (size_t n = 0; n < work.join_count[c]; ++n) {
      const Join& j = work.joins[c][n];
      canvas.MoveTo(j.x0, j.y0);
      canvas.LineTo(j.x1, j.y1);
    }
  }

  // Cursor samples: small octagons.
  canvas.Pen.Color = color;
  canvas.Brush.Color = Color_Background;
  canvas.Brush.Style = Brush_Style::Solid;
  for (const Cursor_Mark& m : marks) {
    if (!m.found) continue;
    const int cx = Clamp_Px(X + m.column), cy = Clamp_Px(Y - m.y);
    const Canvas_Point octagon[8] = {{cx - 3, cy - 1}, {cx - 1, cy - 3}, {cx + 1, cy - 3},
                                     {cx + 3, cy - 1}, {cx + 3, cy + 1}, {cx + 1, cy + 3},
                                     {cx - 1, cy + 3}, {cx - 3, cy + 1}};
    canvas.Polygon(octagon);
  }
}
