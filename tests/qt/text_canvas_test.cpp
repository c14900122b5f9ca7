#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontInfo>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/canvas/bitmap.h"
#include "platform/qt/qt_text_canvas.h"
#include "qt/qt_app.h"

namespace {

constexpr int32_t Background = 0x101010, Pen = 0x0000FF, Fill = 0xFF0000, Ink = 0x00FF00;

// A bitmap whose canvas draws text and shapes through Qt.
struct Qt_Canvas : ::testing::Test {
  QApplication& app = Test_App();  // before the fonts
  qtb::Qt_Text_Shapes shapes;
  Bitmap bmp;
  Canvas& c = bmp.Canvas;
  void SetUp() override {
    Install_Text_Shapes(&shapes);
    bmp.Brush_Color = Background;
    bmp.Set_Size(60, 40);
  }
  void TearDown() override { Install_Text_Shapes(nullptr); }

  struct Box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
    int count = 0;
  };
  // Where pixels of the given colour are (or, with `any_change`, any pixel that is not the
  // background).
  Box Where(int32_t color, bool any_change = false) const {
    Box b;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const uint32_t p = bmp.Row(y)[x];
        const bool hit = any_change ? p != raster::Pixel_Of(Background) : p == raster::Pixel_Of(color);
        if (!hit) continue;
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
    return b;
  }
  void Expect_Top_Bytes_Clear() const {
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) ASSERT_EQ(bmp.Row(y)[x] >> 24, 0u) << x << "," << y;
  }
};

TEST_F(Qt_Canvas, EllipsesCoverTheBoxWithoutItsRightAndBottomEdges) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{5, 5, 25, 17}, {25, 17, 5, 5}, {10, 2, 31, 33}, {3, 4, 6, 7}, {40, 10, 58, 28}};
  for (const Case& k : cases) {
    bmp.Fill(raster::Pixel_Of(Background));
    c.Pen.Color = Pen;
    c.Brush.Color = Fill;
    c.Brush.Style = Brush_Style::Solid;
    c.Ellipse(k.x1, k.y1, k.x2, k.y2);
    const Box b = Where(0, true);
    EXPECT_EQ(b.left, std::min(k.x1, k.x2)) << k.x1 << "," << k.y1;
    EXPECT_EQ(b.top, std::min(k.y1, k.y2)) << k.x1 << "," << k.y1;
    EXPECT_EQ(b.right, std::max(k.x1, k.x2) - 1) << k.x1 << "," << k.y1;
    EXPECT_EQ(b.bottom, std::max(k.y1, k.y2) - 1) << k.x1 << "," << k.y1;
    Expect_Top_Bytes_Clear();
  }
}

TEST_F(Qt_Canvas, EllipseOutlinesWithThePenAndFillsOnlyWithASolidBrush) {
  c.Pen.Color = Pen;
  c.Brush.Color = Fill;
  c.Ellipse(10, 10, 31, 31);
  EXPECT_EQ(bmp.Row(20)[20], raster::Pixel_Of(Fill));
  EXPECT_EQ(bmp.Row(20)[10], raster::Pixel_Of(Pen));
  EXPECT_EQ(bmp.Row(20)[30], raster::Pixel_Of(Pen));

  bmp.Fill(raster::Pixel_Of(Background));
  c.Brush.Style = Brush_Style::Clear;
  c.Ellipse(10, 10, 31, 31);
  EXPECT_EQ(bmp.Row(20)[20], raster::Pixel_Of(Background));
  EXPECT_EQ(Where(Fill).count, 0);
  EXPECT_GT(Where(Pen).count, 40);

  // Too large to keep (over a million pixels): drawn straight, its fill over the whole bitmap
  // and the left part of its outline through the middle row.
  bmp.Fill(raster::Pixel_Of(Background));
  c.Brush.Style = Brush_Style::Solid;
  c.Ellipse(0, -500, 1201, 501);
  EXPECT_EQ(bmp.Row(20)[0], raster::Pixel_Of(Pen));
  EXPECT_EQ(bmp.Row(20)[30], raster::Pixel_Of(Fill));
  Expect_Top_Bytes_Clear();
}

TEST_F(Qt_Canvas, PieRunsCounterClockwiseFromTheFirstRayToTheSecond) {
  c.Pen.Color = Pen;
  c.Brush.Color = Fill;
  // From the ray to the right to the ray upwards: the upper right quarter.
  c.Pie(10, 0, 51, 41, 60, 20, 30, -5);
  const Box b = Where(0, true);
  EXPECT_GE(b.left, 29);
  EXPECT_LE(b.bottom, 21);
  EXPECT_GE(b.right, 49);  // the arc's end may fall a pixel short
  EXPECT_LE(b.right, 50);
  EXPECT_EQ(b.top, 0);
  Expect_Top_Bytes_Clear();

  // The other way round: three quarters, the lower left included.
  bmp.Fill(raster::Pixel_Of(Background));
  c.Pie(10, 0, 51, 41, 30, -5, 60, 20);
  EXPECT_NE(bmp.Row(30)[20], raster::Pixel_Of(Background));
  EXPECT_EQ(bmp.Row(10)[40], raster::Pixel_Of(Background));

  // Equal rays (both to the right of the centre (30, 20)): the whole ellipse.
  bmp.Fill(raster::Pixel_Of(Background));
  c.Pie(10, 0, 50, 40, 60, 20, 55, 20);
  const Box whole = Where(0, true);
  EXPECT_EQ(whole.left, 10);
  EXPECT_GE(whole.right, 48);
  EXPECT_LE(whole.right, 49);
  EXPECT_EQ(whole.top, 0);
  EXPECT_GE(whole.bottom, 38);
  EXPECT_LE(whole.bottom, 39);
}

// Round shapes are drawn once and then copied: a copy in other colours, elsewhere or cut by the
// bitmap's edge has the same pixels as the first drawing, moved.
TEST_F(Qt_Canvas, AKeptRoundShapeDrawsTheSamePixelsInAnyColourAndPlace) {
  constexpr int W = 21, H = 13;
  auto pattern = [&](int x0, int y0, int32_t pen, int32_t fill) {
    std::vector<int> roles;  // 0 background, 1 pen, 2 fill, per pixel of the box and its margin
    for (int y = y0 - 1; y <= y0 + H; ++y)
      for (int x = x0 - 1; x <= x0 + W; ++x) {
        if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) {
          roles.push_back(-1);
          continue;
        }
        const uint32_t p = bmp.Row(y)[x];
        roles.push_back(p == raster::Pixel_Of(pen) ? 1 : p == raster::Pixel_Of(fill) ? 2 : 0);
      }
    return roles;
  };
  for (const bool pie : {false, true}) {
    auto draw = [&](int x0, int y0, int32_t pen, int32_t fill) {
      bmp.Fill(raster::Pixel_Of(Background));
      c.Pen.Color = pen;
      c.Brush.Color = fill;
      c.Brush.Style = Brush_Style::Solid;
      if (pie) c.Pie(x0, y0, x0 + W, y0 + H, x0 + W, y0 + H / 2, x0 + W / 2, y0);
      else c.Ellipse(x0, y0, x0 + W, y0 + H);
    };
    draw(5, 5, Pen, Fill);
    const std::vector<int> first = pattern(5, 5, Pen, Fill);
    EXPECT_GT(std::count(first.begin(), first.end(), 1), 20) << pie;
    draw(30, 20, Ink, Pen);
    EXPECT_EQ(pattern(30, 20, Ink, Pen), first) << pie;
    Expect_Top_Bytes_Clear();
    draw(-6, -4, Pen, Fill);  // cut by the top and left edges
    const std::vector<int> cut = pattern(-6, -4, Pen, Fill);
    for (size_t i = 0; i < cut.size(); ++i)
      if (cut[i] >= 0) ASSERT_EQ(cut[i], first[i]) << pie << " pixel " << i;
  }
}

TEST_F(Qt_Canvas, ShapesFarAwayOrEmptyDrawNothing) {
  c.Pen.Color = Pen;
  c.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  c.Ellipse(-2000000000, 5, -1999999000, 30);
  c.Ellipse(5, 5, 5, 30);
  c.Pie(INT_MIN, 0, INT_MAX, 10, 0, 0, 0, 0);
  c.TextOut(INT_MAX, INT_MIN, "far");
  c.TextOut(-1000000000, 10, "far");
  EXPECT_EQ(Where(0, true).count, 0);
}

TEST_F(Qt_Canvas, ScreenFontIsTheWineTahomaWhenInstalled) {
  if (!QFileInfo::exists("/usr/share/wine/fonts/tahoma.ttf")) GTEST_SKIP() << "fonts-wine missing";
  EXPECT_EQ(qtb::Screen_Font_Family(), "Tahoma");
  Canvas_Font f;
  EXPECT_EQ(QFontInfo(shapes.Resolve(f).font).family(), "Tahoma");
}

TEST_F(Qt_Canvas, UnknownFontNamesFallBackToTheCondensedSans) {
  Canvas_Font f;
  f.Name = "No Such Font Family";
  EXPECT_EQ(shapes.Resolve(f).font.family(), qtb::Fallback_Font_Family);
  EXPECT_TRUE(QFontInfo(shapes.Resolve(f).font).family().startsWith("DejaVu Sans"));
}

TEST_F(Qt_Canvas, FontHeightsFollowTheSignConvention) {
  Canvas_Font f;
  // Negative: the character height; the cell adds the internal leading.
  for (int px : {10, 11, 13, 15}) {
    f.Height = -px;
    const auto& r = shapes.Resolve(f);
    EXPECT_EQ(r.font.pixelSize(), px);
    EXPECT_GT(r.cell_height, px);
    EXPECT_GE(r.ascent, px * 3 / 4);
  }
  // Positive: the whole cell.
  for (int cell : {11, 13, 16, 30}) {
    f.Height = cell;
    const auto& r = shapes.Resolve(f);
    EXPECT_LE(r.cell_height, cell);
    EXPECT_GE(r.cell_height, cell - 2);
    EXPECT_LT(r.font.pixelSize(), cell);
  }
}

TEST_F(Qt_Canvas, TextWidthGrowsWithTheTextAndBold) {
  c.Font.Height = -13;
  const int one = c.TextWidth("8");
  EXPECT_GT(one, 3);
  EXPECT_EQ(c.TextWidth("88888888"), 8 * one);
  EXPECT_EQ(c.TextWidth(""), 0);
  EXPECT_GT(c.TextWidth("Нет отсчетов"), c.TextWidth("Нет"));
  const int regular = c.TextWidth("Trig. A1");
  c.Font.Bold = true;
  EXPECT_GE(c.TextWidth("Trig. A1"), regular);
  c.Font.Height = -26;
  EXPECT_GT(c.TextWidth("Trig. A1"), regular);
}

TEST_F(Qt_Canvas, OpaqueTextFillsItsCellWithTheBrushAndTransparentTextDoesNot) {
  c.Font.Height = -13;
  c.Font.Color = Ink;
  c.Brush.Color = Fill;
  const int w = c.TextWidth("Vpp");
  const int cell = shapes.Resolve(c.Font).cell_height;
  c.TextOut(5, 7, "Vpp");
  EXPECT_EQ(c.Pen_Pos(), (Canvas_Point{5 + w, 7}));
  const Box changed = Where(0, true);
  EXPECT_EQ(changed.left, 5);
  EXPECT_EQ(changed.top, 7);
  EXPECT_EQ(changed.right, 5 + w - 1);
  EXPECT_EQ(changed.bottom, 7 + cell - 1);
  EXPECT_GT(Where(Fill).count, w * cell / 2);
  Expect_Top_Bytes_Clear();

  bmp.Fill(raster::Pixel_Of(Background));
  c.Brush.Style = Brush_Style::Clear;
  c.TextOut(5, 7, "Vpp");
  EXPECT_EQ(Where(Fill).count, 0);
  const Box ink = Where(0, true);
  EXPECT_GT(ink.count, 0);
  EXPECT_GE(ink.left, 4);
  EXPECT_GE(ink.top, 7);
  EXPECT_LE(ink.bottom, 7 + cell - 1);
  Expect_Top_Bytes_Clear();
}

// Glyphs are rasterised once and blended again from what was kept: a repeat, another colour or
// another place draws the same pixels, clipped at the bitmap's edges.
TEST_F(Qt_Canvas, AKeptTextDrawsTheSameGlyphsInAnyColourAndPlace) {
  c.Font.Height = -13;
  c.Brush.Style = Brush_Style::Clear;
  c.Font.Color = Ink;
  c.TextOut(3, 5, "Vrms = 1 V");
  std::vector<uint32_t> first;
  for (int y = 0; y < bmp.Height(); ++y) first.insert(first.end(), bmp.Row(y), bmp.Row(y) + bmp.Width());
  const size_t kept = shapes.Glyph_Count();
  bmp.Fill(raster::Pixel_Of(Background));
  c.TextOut(3, 5, "Vrms = 1 V");
  EXPECT_EQ(shapes.Glyph_Count(), kept);  // nothing rasterised again
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) ASSERT_EQ(bmp.Row(y)[x], first[static_cast<size_t>(y * bmp.Width() + x)]);
  // Another colour: the fully covered pixels take it, nothing else moves.
  bmp.Fill(raster::Pixel_Of(Background));
  c.Font.Color = Pen;
  c.TextOut(3, 5, "Vrms = 1 V");
  EXPECT_EQ(Where(Pen).count, std::count(first.begin(), first.end(), raster::Pixel_Of(Ink)));
  EXPECT_EQ(Where(Ink).count, 0);
  // Shifted by (-10, -8): the same ink, cut at the top-left edges.
  bmp.Fill(raster::Pixel_Of(Background));
  c.Font.Color = Ink;
  c.TextOut(-7, -3, "Vrms = 1 V");
  for (int y = 0; y + 8 < bmp.Height(); ++y)
    for (int x = 0; x + 10 < bmp.Width(); ++x)
      ASSERT_EQ(bmp.Row(y)[x], first[static_cast<size_t>((y + 8) * bmp.Width() + x + 10)]) << x << "," << y;
  Expect_Top_Bytes_Clear();
  // Another wording adds only its new glyph.
  c.TextOut(0, 20, "Vrms = 2 V");
  EXPECT_EQ(shapes.Glyph_Count(), kept + 1);
  EXPECT_EQ(shapes.Rendered_Count(), 0u);
}

// Texts the glyph cache leaves to Qt (here: right to left) are kept whole, a bounded number.
TEST_F(Qt_Canvas, TheStoreOfKeptTextsIsBounded) {
  for (size_t i = 0; i <= qtb::Qt_Text_Shapes::Max_Rendered + 10; ++i) c.TextWidth("שלום " + std::to_string(i));
  EXPECT_LE(shapes.Rendered_Count(), qtb::Qt_Text_Shapes::Max_Rendered);
  EXPECT_GT(shapes.Rendered_Count(), 0u);
}

TEST_F(Qt_Canvas, NoTextOrRoundShapesOnTheFadeCodeBitmap) {
  Bitmap persistence(Bitmap_Kind::Fade_Codes);
  persistence.Brush_Color = 0x010101;
  persistence.Set_Size(40, 20);
  persistence.Row(5)[5] = 0x13FF0000;
  persistence.Canvas.Font.Color = Ink;
  persistence.Canvas.TextOut(0, 0, "A1 = 1 V");
  persistence.Canvas.Ellipse(0, 0, 40, 20);
  persistence.Canvas.Pie(0, 0, 40, 20, 40, 10, 20, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(persistence.Row(y)[x], x == 5 && y == 5 ? 0x13FF0000u : 0x010101u) << x << "," << y;
}

}  // namespace
