// Our own rasteriser over rows of 32-bit pixels: lines, spans, rectangles, polygons and bitmap
// copies. Every operation clips analytically against the surface, so coordinates anywhere in the
// int range (a trace a billion pixels off screen) cost no more than what is visible and never
// overflow.
//
// Drawing rules:
// - A line is drawn from its start point up to, not including, its end point, in whatever
//   direction it runs. Along its major axis it has one pixel per step; the minor offset of step i
//   is i * minor / major rounded half up.
// - Rectangles cover [x0, x1) x [y0, y1) after their corners have been put in order.
// - Polygons are filled by the even-odd rule: pixel (x, y) is inside when the point (x, y) is;
//   points on a left or top edge are inside, points on a right or bottom edge are not, so a
//   polygon with the corners of a rectangle fills exactly that rectangle.
// - Every operation writes whole pixels with the top byte 0 (fresh pixels of the persistence
//   bitmap carry fade code 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct Canvas_Point {
  int x = 0, y = 0;
  friend bool operator==(const Canvas_Point&, const Canvas_Point&) = default;
};

namespace raster {

// Rows of 32-bit pixels (0x00RRGGBB); `stride` pixels from one row to the next.
struct Surface {
  uint32_t* bits = nullptr;
  int width = 0, height = 0;
  int stride = 0;
};

// The pixel of a colour value 0x00BBGGRR: red and blue exchanged, top byte 0.
constexpr uint32_t Pixel_Of(int32_t color) {
  const uint32_t c = static_cast<uint32_t>(color);
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Line from (x0, y0) towards (x1, y1), the end point excluded; nothing when they are equal.
// Vertical and horizontal lines take the span paths.
void Line(const Surface& s, int x0, int y0, int x1, int y1, uint32_t pixel);
// Column x from row y0 towards row y1, y1 excluded (either direction): the stroke of one column
// of a dense trace.
void Vertical_Span(const Surface& s, int x, int y0, int y1, uint32_t pixel);
// The strokes of a dense trace: column x0 + i painted from row top[i] to row bottom[i], both
// included; a column with top[i] > bottom[i] is left out (as many columns as the shorter array
// has). The same pixels as one Vertical_Span per column, drawn row by row over narrow bands of
// columns, which keeps the writes in few cache lines.
void Column_Strokes(const Surface& s, int x0, std::span<const int> top, std::span<const int> bottom,
                    uint32_t pixel);
// Row y from column x0 towards column x1, x1 excluded (either direction).
void Horizontal_Span(const Surface& s, int y, int x0, int x1, uint32_t pixel);
// Lines between consecutive points, each without its end point (so the last point is not drawn).
void Polyline(const Surface& s, std::span<const Canvas_Point> points, uint32_t pixel);
// Fills [x0, x1) x [y0, y1) (corners in any order).
void Fill_Rect(const Surface& s, int x0, int y0, int x1, int y1, uint32_t pixel);
// The one-pixel outline of [x0, x1) x [y0, y1) (corners in any order).
void Frame_Rect(const Surface& s, int x0, int y0, int x1, int y1, uint32_t pixel);
// Interior of the closed polygon by the even-odd rule (see above); no outline.
void Fill_Polygon(const Surface& s, std::span<const Canvas_Point> points, uint32_t pixel);
// Copies `src` with its top-left corner at (x, y); the copied pixels get top byte 0.
void Copy(const Surface& dst, int x, int y, const Surface& src);
// As Copy, leaving out every source pixel whose low 24 bits equal `key` (a pixel value).
void Copy_Transparent(const Surface& dst, int x, int y, const Surface& src, uint32_t key);
// Blends `pixel` over the surface through a coverage map of `width` x `height` bytes (row by
// row) with its top-left corner at (x, y): per channel (pixel * c + old * (255 - c)) / 255,
// rounded, for coverage c (0 leaves the pixel, 255 replaces it). The antialiased ink of text.
void Blend_Coverage(const Surface& s, int64_t x, int64_t y, const uint8_t* coverage, int width, int height,
                    uint32_t pixel);

}  // namespace raster
