#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/bitmap.h"
#include "platform/canvas/raster.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;
constexpr uint32_t Ink = 0x00ABCDEF;

// A small bitmap of zeros and the set of pixels that are no longer zero.
struct Surface_Fixture {
  Bitmap bmp;
  Surface_Fixture(int w, int h) {
    bmp.Brush_Color = 0;
    bmp.Set_Size(w, h);
  }
  raster::Surface S() { return bmp.Surface(); }
  Pixels Painted() const {
    Pixels p;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        if (bmp.Row(y)[x] != 0) p.insert({x, y});
    return p;
  }
  // The picture as rows of '#' (painted) and '.'.
  std::string Picture() const {
    std::string s;
    for (int y = 0; y < bmp.Height(); ++y) {
      for (int x = 0; x < bmp.Width(); ++x) s += bmp.Row(y)[x] ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

// The pixels of a line by its defining formula, evaluated step by step over the visible part
// of its major axis only: step i lies at major c0 + i and minor c0 + round-half-up(i m / n).
Pixels Reference_Line(int x0, int y0, int x1, int y1, int w, int h) {
  Pixels p;
  const __int128 dx = __int128{x1} - x0, dy = __int128{y1} - y0;
  const __int128 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  if (adx == 0 && ady == 0) return p;
  const bool x_major = adx >= ady;
  const __int128 n = x_major ? adx : ady, m = x_major ? ady : adx;
  const int extent = x_major ? w : h;
  for (int c = 0; c < extent; ++c) {
    const __int128 i = x_major ? (__int128{c} - x0) * sx : (__int128{c} - y0) * sy;
    if (i < 0 || i >= n) continue;
    const __int128 off = (2 * i * m + n) / (2 * n);
    const __int128 minor = x_major ? y0 + sy * off : x0 + sx * off;
    const int lim = x_major ? h : w;
    if (minor < 0 || minor >= lim) continue;
    p.insert(x_major ? std::pair<int, int>{c, static_cast<int>(minor)}
                     : std::pair<int, int>{static_cast<int>(minor), c});
  }
  return p;
}

struct Line_Case {
  const char* name;
  int x0, y0, x1, y1;
  Pixels expected;
};

TEST(RasterLine, DrawsFromTheStartUpToButNotIncludingTheEnd) {
  const Line_Case cases[] = {
      {"right", 2, 2, 6, 2, {{2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {"left", 6, 2, 2, 2, {{6, 2}, {5, 2}, {4, 2}, {3, 2}}},
      {"down", 3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},
      {"up", 3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},
      {"one step", 2, 2, 3, 2, {{2, 2}}},
      {"zero length", 4, 4, 4, 4, {}},
      {"diagonal down right", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {"diagonal up left", 3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}}},
      {"diagonal down left", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}}},
      {"diagonal up right", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}}},
      {"shallow right down", 1, 1, 5, 3, {{1, 1}, {2, 2}, {3, 2}, {4, 3}}},
      {"shallow left up", 5, 3, 1, 1, {{5, 3}, {4, 2}, {3, 2}, {2, 1}}},
      {"shallow right up", 1, 3, 5, 1, {{1, 3}, {2, 2}, {3, 2}, {4, 1}}},
      {"shallow left down", 5, 1, 1, 3, {{5, 1}, {4, 2}, {3, 2}, {2, 3}}},
      {"steep down right", 1, 1, 3, 5, {{1, 1}, {2, 2}, {2, 3}, {3, 4}}},
      {"steep up left", 3, 5, 1, 1, {{3, 5}, {2, 4}, {2, 3}, {1, 2}}},
      {"steep down left", 3, 1, 1, 5, {{3, 1}, {2, 2}, {2, 3}, {1, 4}}},
      {"steep up right", 1, 5, 3, 1, {{1, 5}, {2, 4}, {2, 3}, {3, 2}}},
      {"gentle slope", 0, 0, 7, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}}},
  };
  for (const Line_Case& c : cases) {
    Surface_Fixture f(8, 8);
    raster::Line(f.S(), c.x0, c.y0, c.x1, c.y1, Ink);
    EXPECT_EQ(f.Painted(), c.expected) << c.name << "\n" << f.Picture();
  }
}

// Every direction: lines from the centre to every point of a square ring around it.
TEST(RasterLine, EveryDirectionHasOnePixelPerStepAndStaysOnTheIdealLine) {
  constexpr int c = 20;
  for (int r : {1, 7, 19}) {
    for (int t = -r; t <= r; ++t) {
      const std::pair<int, int> ends[] = {{c + t, c - r}, {c + t, c + r}, {c - r, c + t}, {c + r, c + t}};
      for (auto [ex, ey] : ends) {
        Surface_Fixture f(41, 41);
        raster::Line(f.S(), c, c, ex, ey, Ink);
        const Pixels p = f.Painted();
        const int steps = std::max(std::abs(ex - c), std::abs(ey - c));
        SCOPED_TRACE("to (" + std::to_string(ex) + "," + std::to_string(ey) + ")");
        EXPECT_EQ(static_cast<int>(p.size()), steps);
        EXPECT_TRUE(p.count({c, c}));
        EXPECT_FALSE(p.count({ex, ey}));
        EXPECT_EQ(p, Reference_Line(c, c, ex, ey, 41, 41));
        // Within half a pixel of the ideal line across the minor axis.
        for (auto [x, y] : p) {
          const double dx = ex - c, dy = ey - c;
          const double dist = std::abs((x - c) * dy - (y - c) * dx) / std::max(std::abs(dx), std::abs(dy));
          EXPECT_LE(dist, 0.5 + 1e-9) << x << "," << y;
        }
      }
    }
  }
}

// A window onto a large drawing shows exactly the pixels of that drawing.
TEST(RasterLine, ClippedLinesMatchTheUnclippedDrawing) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(-300, 500);
  constexpr int W = 64, H = 48, Off = 400;
  Surface_Fixture whole(1200, 1200);
  for (int k = 0; k < 2000; ++k) {
    const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    Surface_Fixture window(W, H);
    raster::Line(window.S(), x0, y0, x1, y1, Ink);
    raster::Line(whole.S(), x0 + Off, y0 + Off, x1 + Off, y1 + Off, Ink);
    Pixels cut;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (whole.bmp.Row(y + Off)[x + Off]) cut.insert({x, y});
    raster::Line(whole.S(), x0 + Off, y0 + Off, x1 + Off, y1 + Off, 0);  // cleared for the next
    ASSERT_EQ(window.Painted(), cut) << x0 << "," << y0 << " -> " << x1 << "," << y1;
  }
}

TEST(RasterLine, FarAwayCoordinatesClipExactlyAndQuickly) {
  const struct {
    int x0, y0, x1, y1;
  } cases[] = {
      {-1000000000, -999999990, 1000000000, 1000000010},  // through the bitmap, 45 degrees
      {-1000000000, 5, 1000000000, 20},                    // nearly horizontal, very long
      {7, -1000000000, 30, 1000000000},                    // nearly vertical, very long
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
      {INT_MIN, 10, INT_MAX, 11},
      {10, INT_MAX, 11, INT_MIN},
      {-1000000000, -1000000000, -999999000, 1000000000},  // passes left of the bitmap
      {20, 20, 1000000000, 999999999},                     // starts inside, leaves far away
      {1000000000, 999999999, 20, 20},                     // ends inside (end excluded)
  };
  for (const auto& c : cases) {
    Surface_Fixture f(64, 48);
    raster::Line(f.S(), c.x0, c.y0, c.x1, c.y1, Ink);
    EXPECT_EQ(f.Painted(), Reference_Line(c.x0, c.y0, c.x1, c.y1, 64, 48))
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

TEST(RasterSpan, VerticalAndHorizontalSpansExcludeTheirEndAndClip) {
  struct Case {
    const char* name;
    bool vertical;
    int at, from, to;
    Pixels expected;
  };
  const Case cases[] = {
      {"down", true, 2, 1, 4, {{2, 1}, {2, 2}, {2, 3}}},
      {"up", true, 2, 4, 1, {{2, 4}, {2, 3}, {2, 2}}},
      {"empty", true, 2, 3, 3, {}},
      {"clipped both ends", true, 1, -1000000000, 1000000000, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}},
      {"up from far below", true, 0, INT_MAX, 4, {{0, 5}}},
      {"column left of the bitmap", true, -1, 0, 5, {}},
      {"column right of the bitmap", true, 6, 0, 5, {}},
      {"right", false, 1, 2, 5, {{2, 1}, {3, 1}, {4, 1}}},
      {"left", false, 1, 5, 2, {{5, 1}, {4, 1}, {3, 1}}},
      {"left from far right", false, 0, INT_MAX, INT_MIN, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 0}}},
      {"row below the bitmap", false, 6, 0, 5, {}},
  };
  for (const Case& c : cases) {
    Surface_Fixture f(6, 6);
    if (c.vertical)
      raster::Vertical_Span(f.S(), c.at, c.from, c.to, Ink);
    else
      raster::Horizontal_Span(f.S(), c.at, c.from, c.to, Ink);
    EXPECT_EQ(f.Painted(), c.expected) << c.name << "\n" << f.Picture();
  }
}

TEST(RasterColumnStrokes, PaintEachColumnFromTopToBottomInclusive) {
  Surface_Fixture f(6, 5);
  const std::vector<int> top{0, 2, 3, 4, -10, 1};
  const std::vector<int> bottom{1, 2, 1, 1000, 0, 3};  // the third column is empty
  raster::Column_Strokes(f.S(), 0, top, std::span(bottom).first(5), Ink);  // five columns
  EXPECT_EQ(f.Picture(),
            "#...#.\n"
            "#.....\n"
            ".#....\n"
            "......\n"
            "...#..\n");
}

// Row by row over bands of columns, the same pixels as one span per column.
TEST(RasterColumnStrokes, MatchOneVerticalSpanPerColumnWhereverTheyAre) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> row(-20, 60), len(-3, 30), count(0, 90), start(-40, 70);
  constexpr int W = 53, H = 41;  // not a multiple of the band
  for (int k = 0; k < 300; ++k) {
    const int n = count(rng), x0 = start(rng);
    std::vector<int> top(n), bottom(n);
    for (int i = 0; i < n; ++i) {
      top[i] = row(rng);
      bottom[i] = top[i] + len(rng);
    }
    Surface_Fixture strokes(W, H), spans(W, H);
    raster::Column_Strokes(strokes.S(), x0, top, bottom, Ink);
    for (int i = 0; i < n; ++i)
      if (top[i] <= bottom[i]) raster::Vertical_Span(spans.S(), x0 + i, top[i], bottom[i] + 1, Ink);
    ASSERT_EQ(strokes.Picture(), spans.Picture()) << "case " << k;
  }
  for (int x0 : {INT_MIN, INT_MAX, -1000000000}) {
    Surface_Fixture f(W, H);
    const std::vector<int> top(40, INT_MIN), bottom(40, INT_MAX);
    raster::Column_Strokes(f.S(), x0, top, bottom, Ink);
    EXPECT_TRUE(f.Painted().empty()) << x0;
  }
  Surface_Fixture f(W, H);
  const std::vector<int> top(40, INT_MIN), bottom(40, INT_MAX);
  raster::Column_Strokes(f.S(), W - 3, top, bottom, Ink);
  EXPECT_EQ(f.Painted().size(), 3u * H);
}

TEST(RasterRect, FillAndFrameCoverTheHalfOpenRectangleWithCornersInAnyOrder) {
  struct Case {
    const char* name;
    bool frame;
    int x0, y0, x1, y1;
    const char* picture;
  };
  const Case cases[] = {
      {"fill", false, 1, 1, 4, 3, "......\n.###..\n.###..\n......\n"},
      {"fill reversed corners", false, 4, 3, 1, 1, "......\n.###..\n.###..\n......\n"},
      {"fill empty", false, 2, 1, 2, 3, "......\n......\n......\n......\n"},
      {"fill far outside", false, INT_MIN, INT_MIN, INT_MAX, INT_MAX, "######\n######\n######\n######\n"},
      {"frame", true, 0, 0, 5, 4, "#####.\n#...#.\n#...#.\n#####.\n"},
      {"frame reversed corners", true, 5, 4, 0, 0, "#####.\n#...#.\n#...#.\n#####.\n"},
      {"frame one wide", true, 2, 0, 3, 3, "..#...\n..#...\n..#...\n......\n"},
      {"frame one high", true, 1, 2, 5, 3, "......\n......\n.####.\n......\n"},
      {"frame two by two", true, 1, 1, 3, 3, "......\n.##...\n.##...\n......\n"},
      {"frame partly outside", true, -2, -2, 3, 3, "..#...\n..#...\n###...\n......\n"},
      {"frame around the bitmap", true, -1, -1, 7, 5, "......\n......\n......\n......\n"},
      {"frame far outside", true, INT_MIN, INT_MIN, INT_MAX, INT_MAX, "......\n......\n......\n......\n"},
  };
  for (const Case& c : cases) {
    Surface_Fixture f(6, 4);
    if (c.frame)
      raster::Frame_Rect(f.S(), c.x0, c.y0, c.x1, c.y1, Ink);
    else
      raster::Fill_Rect(f.S(), c.x0, c.y0, c.x1, c.y1, Ink);
    EXPECT_EQ(f.Picture(), c.picture) << c.name;
  }
}

TEST(RasterPolygon, FillsByTheEvenOddRuleWithoutRightAndBottomEdges) {
  struct Case {
    const char* name;
    std::vector<Canvas_Point> points;
    int w, h;
    const char* picture;
  };
  const Case cases[] = {
      {"rectangle corners fill exactly the rectangle", {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, 6, 4,
       "......\n.###..\n.###..\n......\n"},
      {"the same counter-clockwise", {{1, 3}, {4, 3}, {4, 1}, {1, 1}}, 6, 4,
       "......\n.###..\n.###..\n......\n"},
      {"triangle", {{0, 0}, {6, 0}, {0, 6}}, 6, 6,
       "######\n#####.\n####..\n###...\n##....\n#.....\n"},
      // Two overlapping squares as one outline: the overlap is crossed twice and stays empty.
      {"self-overlap is a hole", {{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 2}, {6, 2}, {6, 6}, {0, 6}, {0, 0}}, 6, 6,
       "####..\n####..\n##..##\n##..##\n######\n######\n"},
      {"fewer than three points", {{0, 0}, {5, 5}}, 6, 6, "......\n......\n......\n......\n......\n......\n"},
      {"far outside covering the bitmap", {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}}, 4, 2,
       "####\n####\n"},
      {"extreme corners", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}}, 4, 2,
       "####\n####\n"},
      {"far away entirely", {{-2000000000, 5}, {-1000000000, 5}, {-1500000000, 1000000000}}, 4, 2,
       "....\n....\n"},
  };
  for (const Case& c : cases) {
    Surface_Fixture f(c.w, c.h);
    raster::Fill_Polygon(f.S(), c.points, Ink);
    EXPECT_EQ(f.Picture(), c.picture) << c.name;
  }
}

TEST(RasterPolygon, PentagramCentreStaysEmpty) {
  Surface_Fixture f(21, 21);
  const std::vector<Canvas_Point> star{{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  raster::Fill_Polygon(f.S(), star, Ink);
  EXPECT_EQ(f.bmp.Row(11)[10], 0u) << f.Picture();  // inside the pentagon: crossed twice
  EXPECT_EQ(f.bmp.Row(3)[10], Ink);                  // inside the top point
  EXPECT_EQ(f.bmp.Row(8)[2], Ink);                   // inside the left point
}

TEST(RasterPolyline, JoinsPointsAndLeavesTheLastOut) {
  Surface_Fixture f(6, 4);
  const std::vector<Canvas_Point> pts{{0, 0}, {3, 0}, {3, 3}, {5, 3}};
  raster::Polyline(f.S(), pts, Ink);
  EXPECT_EQ(f.Picture(), "####..\n...#..\n...#..\n...##.\n");
}

// A small source with a marked corner, for the copies.
struct Copy_Fixture : Surface_Fixture {
  Bitmap src;
  Copy_Fixture() : Surface_Fixture(5, 4) {
    src.Set_Size(3, 2);
    const uint32_t px[2][3] = {{0x11000001, 0x00010101, 0x22000003}, {0x00000004, 0xFF010101, 0x00000006}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) src.Row(y)[x] = px[y][x];
  }
};

TEST(RasterCopy, CopiesClippedWithTopByteZero) {
  Copy_Fixture f;
  raster::Copy(f.S(), 3, -1, f.src.Surface());
  EXPECT_EQ(f.bmp.Row(0)[3], 0x00000004u);
  EXPECT_EQ(f.bmp.Row(0)[4], 0x00010101u);  // the key means nothing to a plain copy
  EXPECT_EQ(f.Painted(), (Pixels{{3, 0}, {4, 0}}));

  raster::Copy(f.S(), 0, 2, f.src.Surface());
  EXPECT_EQ(f.bmp.Row(2)[0], 0x00000001u);  // fade code dropped
  EXPECT_EQ(f.bmp.Row(2)[2], 0x00000003u);
  EXPECT_EQ(f.bmp.Row(3)[1], 0x00010101u);

  Copy_Fixture g;
  raster::Copy(g.S(), INT_MIN, INT_MAX, g.src.Surface());
  raster::Copy(g.S(), INT_MAX, 0, g.src.Surface());
  EXPECT_TRUE(g.Painted().empty());
}

TEST(RasterCopy, TransparentCopySkipsTheKeyWhateverItsFadeCode) {
  Copy_Fixture f;
  f.bmp.Fill(0x00777777);
  raster::Copy_Transparent(f.S(), 1, 1, f.src.Surface(), 0x00010101);
  const uint32_t expected[4][5] = {
      {0x777777, 0x777777, 0x777777, 0x777777, 0x777777},
      {0x777777, 0x000001, 0x777777, 0x000003, 0x777777},
      {0x777777, 0x000004, 0x777777, 0x000006, 0x777777},
      {0x777777, 0x777777, 0x777777, 0x777777, 0x777777},
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(f.bmp.Row(y)[x], expected[y][x]) << x << "," << y;
}

TEST(RasterCopy, ABitmapCopiedOntoItselfMovesIntact) {
  for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {2, -1}}) {
    Surface_Fixture f(6, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) f.bmp.Row(y)[x] = static_cast<uint32_t>(y * 16 + x + 1);
    raster::Copy(f.S(), dx, dy, f.S());
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const int sx = x - dx, sy = y - dy;
        if (sx < 0 || sy < 0 || sx >= 6 || sy >= 5) continue;
        EXPECT_EQ(f.bmp.Row(y)[x], static_cast<uint32_t>(sy * 16 + sx + 1)) << dx << "," << dy;
      }
  }
}

// Per channel (ink * c + old * (255 - c) + 127) / 255, for every coverage c over every old value.
TEST(RasterBlend, CoverageMixesTheInkIntoEveryShadeExactly) {
  Surface_Fixture f(256, 256);
  std::vector<uint8_t> coverage(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      f.bmp.Row(y)[x] = 0x5A000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(255 - x) << 8 | 0x40;
      coverage[static_cast<size_t>(y * 256 + x)] = static_cast<uint8_t>(y);
    }
  raster::Blend_Coverage(f.S(), 0, 0, coverage.data(), 256, 256, 0x00C81E64);
  auto mix = [](uint32_t ink, uint32_t old, uint32_t c) { return (ink * c + old * (255 - c) + 127) / 255; };
  for (uint32_t c = 0; c < 256; ++c)
    for (uint32_t x = 0; x < 256; ++x) {
      const uint32_t expected = c == 0 ? 0x5A000000u | x << 16 | (255 - x) << 8 | 0x40  // left alone
                                       : mix(0xC8, x, c) << 16 | mix(0x1E, 255 - x, c) << 8 | mix(0x64, 0x40, c);
      ASSERT_EQ(f.bmp.Row(static_cast<int>(c))[x], expected) << "coverage " << c << ", x " << x;
    }
}

TEST(RasterBlend, CoverageIsClippedAtTheEdges) {
  const uint8_t full[3 * 2] = {255, 255, 255, 255, 255, 255};
  Surface_Fixture f(5, 4);
  raster::Blend_Coverage(f.S(), -1, -1, full, 3, 2, Ink);
  raster::Blend_Coverage(f.S(), 3, 3, full, 3, 2, Ink);
  EXPECT_EQ(f.Painted(), (Pixels{{0, 0}, {1, 0}, {3, 3}, {4, 3}}));
  raster::Blend_Coverage(f.S(), INT64_MIN / 2, 0, full, 3, 2, Ink);
  raster::Blend_Coverage(f.S(), 0, INT64_MAX / 2, full, 3, 2, Ink);
  EXPECT_EQ(f.Painted().size(), 4u);
}

TEST(RasterSurface, EmptySurfacesAreLeftAlone) {
  Bitmap empty;
  const raster::Surface s = empty.Surface();
  raster::Line(s, 0, 0, 5, 3, Ink);
  raster::Vertical_Span(s, 0, 0, 5, Ink);
  raster::Fill_Rect(s, 0, 0, 5, 5, Ink);
  raster::Frame_Rect(s, 0, 0, 5, 5, Ink);
  const std::vector<Canvas_Point> tri{{0, 0}, {4, 0}, {0, 4}};
  raster::Fill_Polygon(s, tri, Ink);
  raster::Copy(s, 0, 0, s);
  EXPECT_EQ(empty.Width(), 0);
}

}  // namespace
