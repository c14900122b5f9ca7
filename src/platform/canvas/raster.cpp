#include "platform/canvas/raster.h"

#include <algorithm>
#include <array>
#include <vector>

namespace raster {
namespace {

using Wide = __int128;  // products of two coordinate differences need up to 66 bits

constexpr uint32_t Rgb_Mask = 0x00FFFFFFu;

bool Usable(const Surface& s) { return s.bits && s.width > 0 && s.height > 0 && s.stride >= s.width; }

uint32_t* At(const Surface& s, int64_t x, int64_t y) {
  return s.bits + static_cast<ptrdiff_t>(y) * s.stride + static_cast<ptrdiff_t>(x);
}

// Floor and ceiling of a / b for b > 0.
Wide Floor_Div(Wide a, Wide b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
Wide Ceil_Div(Wide a, Wide b) { return -Floor_Div(-a, b); }

// The pixels from a start coordinate towards an end coordinate, the end excluded, as the
// ascending half-open interval [lo, hi) clipped to [0, limit): [a, b) when b > a, (b, a] when
// b < a. False when nothing is left.
bool Span_Inside(int a, int b, int limit, int64_t& lo, int64_t& hi) {
  lo = b >= a ? a : int64_t{b} + 1;
  hi = b >= a ? b : int64_t{a} + 1;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, limit);
  return lo < hi;
}

// One axis of a line: start coordinate, direction (+1/-1), extent of the surface along it and
// the pointer distance of one pixel along it.
struct Axis {
  int64_t c0;
  int sign;
  int extent;
  ptrdiff_t pitch;
};

// Values v >= 0 for which c0 + sign * v lies inside [0, extent).
void Inside(const Axis& a, int64_t& lo, int64_t& hi) {
  if (a.sign > 0) {
    lo = -a.c0;
    hi = a.extent - 1 - a.c0;
  } else {
    lo = a.c0 - (a.extent - 1);
    hi = a.c0;
  }
}

// A line with n steps along its major axis and 0 < m <= n along the minor one: step i
// (0 <= i < n) lies at major c0 + sign * i and minor c0 + sign * off(i), with
// off(i) = floor((2 i m + n) / 2n). Narrows [lo, hi] to the steps inside the surface; false when
// none is.
bool Clip_Steps(const Axis& major, const Axis& minor, int64_t n, int64_t m, int64_t& lo,
                int64_t& hi) {
  int64_t a_lo, a_hi;
  Inside(major, a_lo, a_hi);
  lo = std::max(lo, a_lo);
  hi = std::min(hi, a_hi);
  if (lo > hi) return false;
  // off(i) >= k  <=>  i >= ceil((2nk - n) / 2m);  off(i) <= k  <=>  i < ceil((2n(k+1) - n) / 2m).
  int64_t o_lo, o_hi;
  Inside(minor, o_lo, o_hi);
  const Wide two_n = Wide{2} * n, two_m = Wide{2} * m;
  const Wide first = Ceil_Div(two_n * o_lo - n, two_m);
  const Wide last = Ceil_Div(two_n * (Wide{o_hi} + 1) - n, two_m) - 1;
  if (first > hi || last < lo) return false;
  lo = static_cast<int64_t>(std::max<Wide>(lo, first));
  hi = static_cast<int64_t>(std::min<Wide>(hi, last));
  return lo <= hi;
}

// Draws the steps of such a line that lie inside the surface (all of them when `inside`).
void Walk(const Surface& s, const Axis& major, const Axis& minor, int64_t n, int64_t m,
          bool inside, uint32_t pixel) {
  int64_t lo = 0, hi = n - 1;
  if (!inside && !Clip_Steps(major, minor, n, m, lo, hi)) return;
  int64_t off = 0, rem = n;  // off(lo) and the remainder of its division
  if (lo > 0) {
    const Wide num = Wide{2} * m * lo + n;
    off = static_cast<int64_t>(num / (Wide{2} * n));
    rem = static_cast<int64_t>(num % (Wide{2} * n));
  }
  const int64_t step_rem = 2 * m, wrap = 2 * n;
  uint32_t* p = s.bits + static_cast<ptrdiff_t>(major.c0 + major.sign * lo) * major.pitch +
                static_cast<ptrdiff_t>(minor.c0 + minor.sign * off) * minor.pitch;
  const ptrdiff_t da = major.sign * major.pitch, db = minor.sign * minor.pitch;
  for (int64_t k = hi - lo;; --k) {
    *p = pixel;
    if (k == 0) break;
    p += da;
    rem += step_rem;
    if (rem >= wrap) {
      rem -= wrap;
      p += db;
    }
  }
}

// Fills the clipped rectangle [x0, x1) x [y0, y1) given as ordered 64-bit bounds.
void Fill_Ordered(const Surface& s, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pixel) {
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, s.width);
  y1 = std::min<int64_t>(y1, s.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int64_t y = y0; y < y1; ++y) std::fill(At(s, x0, y), At(s, x1, y), pixel);
}

// Source and destination rectangles of a copy clipped to both surfaces.
struct Copy_Area {
  int64_t dx0, dy0, sx0, sy0, w, h;
};
bool Clip_Copy(const Surface& dst, int x, int y, const Surface& src, Copy_Area& a) {
  if (!Usable(dst) || !Usable(src)) return false;
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + src.width, dst.width);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + src.height, dst.height);
  if (x0 >= x1 || y0 >= y1) return false;
  a = {x0, y0, x0 - x, y0 - y, x1 - x0, y1 - y0};
  return true;
}

// Visits the pixels of a clipped copy, source pixel by destination pixel. A bitmap copied onto
// itself is walked against the shift, so that no pixel is read after it was overwritten.
template <class Put>
void Copy_Rows(const Surface& dst, const Surface& src, const Copy_Area& a, Put put) {
  const bool same = dst.bits == src.bits;
  const bool up = same && a.dy0 > a.sy0, left = same && a.dy0 == a.sy0 && a.dx0 > a.sx0;
  for (int64_t k = 0; k < a.h; ++k) {
    const int64_t r = up ? a.h - 1 - k : k;
    const uint32_t* from = At(src, a.sx0, a.sy0 + r);
    uint32_t* to = At(dst, a.dx0, a.dy0 + r);
    if (left) {
      for (int64_t i = a.w - 1; i >= 0; --i) put(to[i], from[i]);
    } else {
      for (int64_t i = 0; i < a.w; ++i) put(to[i], from[i]);
    }
  }
}

}  // namespace

void Vertical_Span(const Surface& s, int x, int y0, int y1, uint32_t pixel) {
  int64_t lo, hi;
  if (!Usable(s) || x < 0 || x >= s.width || !Span_Inside(y0, y1, s.height, lo, hi)) return;
  uint32_t* p = At(s, x, lo);
  const ptrdiff_t stride = s.stride;
  for (int64_t n = hi - lo; n > 0; --n, p += stride) *p = pixel;
}

void Column_Strokes(const Surface& s, int x0, std::span<const int> top, std::span<const int> bottom,
                    uint32_t pixel) {
  const int64_t count = static_cast<int64_t>(std::min(top.size(), bottom.size()));
  if (!Usable(s) || count == 0) return;
  const int64_t first = std::max<int64_t>(0, -int64_t{x0});
  const int64_t last = std::min<int64_t>(count, int64_t{s.width} - x0);
  constexpr int Band = 16;  // columns: one cache line of pixels per row
  const int bottom_row = s.height - 1;
  const ptrdiff_t stride = s.stride;  // a local: the pixel stores could alias the surface's ints
  for (int64_t i0 = first; i0 < last; i0 += Band) {
    const int n = static_cast<int>(std::min<int64_t>(Band, last - i0));
    int t[Band], b[Band];  // rows of each column clipped to the surface; empty: t > b
    int r0 = INT32_MAX, r1 = INT32_MIN;
    for (int j = 0; j < Band; ++j) {
      t[j] = 1;
      b[j] = 0;
      if (j >= n) continue;
      const int tj = std::max(top[i0 + j], 0), bj = std::min(bottom[i0 + j], bottom_row);
      if (tj > bj) continue;
      t[j] = tj;
      b[j] = bj;
      r0 = std::min(r0, tj);
      r1 = std::max(r1, bj);
    }
    if (r0 > r1) continue;
    uint32_t* row = At(s, x0 + i0, r0);
    // Branch-free: each pixel keeps its value or takes the pen by a mask of all ones or zeros,
    // which the compiler turns into vector compares and blends.
    auto blend = [&](int y, int j) {
      const uint32_t m = (0u - static_cast<uint32_t>(t[j] <= y)) & (0u - static_cast<uint32_t>(y <= b[j]));
      row[j] = (row[j] & ~m) | (pixel & m);
    };
    if (n == Band) {
      for (int y = r0; y <= r1; ++y, row += stride)
        for (int j = 0; j < Band; ++j) blend(y, j);
    } else {
      for (int y = r0; y <= r1; ++y, row += stride)
        for (int j = 0; j < n; ++j) blend(y, j);
    }
  }
}

void Horizontal_Span(const Surface& s, int y, int x0, int x1, uint32_t pixel) {
  int64_t lo, hi;
  if (!Usable(s) || y < 0 || y >= s.height || !Span_Inside(x0, x1, s.width, lo, hi)) return;
  std::fill(At(s, lo, y), At(s, hi, y), pixel);
}

void Line(const Surface& s, int x0, int y0, int x1, int y1, uint32_t pixel) {
  if (!Usable(s)) return;
  if (x0 == x1) return Vertical_Span(s, x0, y0, y1, pixel);
  if (y0 == y1) return Horizontal_Span(s, y0, x0, x1, pixel);
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const int64_t adx = dx * sx, ady = dy * sy;
  const Axis ax{x0, sx, s.width, 1}, ay{y0, sy, s.height, s.stride};
  // Both ends on the surface: so is every pixel between them.
  const bool inside = x0 >= 0 && x1 >= 0 && x0 < s.width && x1 < s.width && y0 >= 0 &&
                      y1 >= 0 && y0 < s.height && y1 < s.height;
  if (adx >= ady)
    Walk(s, ax, ay, adx, ady, inside, pixel);
  else
    Walk(s, ay, ax, ady, adx, inside, pixel);
}

void Polyline(const Surface& s, std::span<const Canvas_Point> points, uint32_t pixel) {
  for (size_t i = 1; i < points.size(); ++i)
    Line(s, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, pixel);
}

void Fill_Rect(const Surface& s, int x0, int y0, int x1, int y1, uint32_t pixel) {
  if (!Usable(s)) return;
  Fill_Ordered(s, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), pixel);
}

void Frame_Rect(const Surface& s, int x0, int y0, int x1, int y1, uint32_t pixel) {
  if (!Usable(s)) return;
  const int64_t l = std::min(x0, x1), r = std::max(x0, x1);
  const int64_t t = std::min(y0, y1), b = std::max(y0, y1);
  if (l >= r || t >= b) return;
  Fill_Ordered(s, l, t, r, t + 1, pixel);                   // top row
  if (b - 1 > t) Fill_Ordered(s, l, b - 1, r, b, pixel);    // bottom row
  Fill_Ordered(s, l, t + 1, l + 1, b - 1, pixel);           // left column
  if (r - 1 > l) Fill_Ordered(s, r - 1, t + 1, r, b - 1, pixel);  // right column
}

void Fill_Polygon(const Surface& s, std::span<const Canvas_Point> points, uint32_t pixel) {
  const size_t n = points.size();
  if (!Usable(s) || n < 3) return;
  int64_t y_min = points[0].y, y_max = points[0].y;
  for (const Canvas_Point& p : points) {
    y_min = std::min<int64_t>(y_min, p.y);
    y_max = std::max<int64_t>(y_max, p.y);
  }
  // Edges hold rows [ya, yb): the bottom row of a polygon is outside it.
  const int64_t row0 = std::max<int64_t>(y_min, 0), row1 = std::min<int64_t>(y_max, s.height);
  if (row0 >= row1) return;

  // Crossings of one row: at most one per edge. Small polygons (markers) stay on the stack.
  std::array<int, 32> small;
  std::vector<int> large;
  int* xs = small.data();
  if (n > small.size()) {
    large.resize(n);
    xs = large.data();
  }
  for (int64_t y = row0; y < row1; ++y) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
      Canvas_Point a = points[i], b = points[(i + 1) % n];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      if (y < a.y || y >= b.y) continue;
      // The first column at or right of the crossing, clamped to 0..width (order is kept).
      const Wide den = Wide{b.y} - a.y;
      const Wide num = Wide{a.x} * den + (Wide{y} - a.y) * (Wide{b.x} - a.x);
      const Wide c = std::clamp<Wide>(Ceil_Div(num, den), 0, s.width);
      xs[count++] = static_cast<int>(c);
    }
    std::sort(xs, xs + count);
    for (size_t i = 0; i + 1 < count; i += 2)
      if (xs[i] < xs[i + 1]) std::fill(At(s, xs[i], y), At(s, xs[i + 1], y), pixel);
  }
}

void Copy(const Surface& dst, int x, int y, const Surface& src) {
  Copy_Area a;
  if (!Clip_Copy(dst, x, y, src, a)) return;
  Copy_Rows(dst, src, a, [](uint32_t& to, uint32_t from) { to = from & Rgb_Mask; });
}

void Copy_Transparent(const Surface& dst, int x, int y, const Surface& src, uint32_t key) {
  Copy_Area a;
  if (!Clip_Copy(dst, x, y, src, a)) return;
  key &= Rgb_Mask;
  // Branch-free (a mask of all ones keeps the destination), so that rows of mixed key and
  // drawn pixels copy as vectors.
  Copy_Rows(dst, src, a, [key](uint32_t& to, uint32_t from) {
    const uint32_t v = from & Rgb_Mask;
    const uint32_t keep = 0u - static_cast<uint32_t>(v == key);
    to = (to & keep) | (v & ~keep);
  });
}

namespace {

// floor(x / 255) for x <= 65152, in 16 bits (a loop of it vectorises).
inline uint16_t Div_255(uint16_t x) {
  const uint16_t y = static_cast<uint16_t>(x + 1);
  return static_cast<uint16_t>((y + (y >> 8)) >> 8);
}

// One channel: (ink * a + old * (255 - a) + 127) / 255.
inline uint32_t Mix(uint32_t ink, uint32_t old, uint32_t a) {
  return Div_255(static_cast<uint16_t>(ink * a + old * (255 - a) + 127));
}

// A row of `n` pixels through `n` coverage bytes, without branches: coverage 255 gives the ink
// exactly, and 0 leaves the old pixel.
void Blend_Span(uint32_t* row, const uint8_t* coverage, int64_t n, uint32_t pixel) {
  const uint32_t ir = (pixel >> 16) & 0xFF, ig = (pixel >> 8) & 0xFF, ib = pixel & 0xFF;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t a = coverage[i], d = row[i];
    const uint32_t mixed = Mix(ir, (d >> 16) & 0xFF, a) << 16 | Mix(ig, (d >> 8) & 0xFF, a) << 8 | Mix(ib, d & 0xFF, a);
    row[i] = a == 0 ? d : mixed;
  }
}

}  // namespace

void Blend_Coverage(const Surface& s, int64_t x, int64_t y, const uint8_t* coverage, int width, int height,
                    uint32_t pixel) {
  if (!Usable(s) || !coverage || width <= 0 || height <= 0) return;
  const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + width, s.width);
  const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + height, s.height);
  for (int64_t py = y0; py < y1; ++py)
    if (x0 < x1) Blend_Span(At(s, x0, py), coverage + (py - y) * width + (x0 - x), x1 - x0, pixel);
}

}  // namespace raster
