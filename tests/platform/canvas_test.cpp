/*
 * Draws into small in-memory bitmaps and compares the pixels, mostly as text pictures with one
 * mark per pixel. Lines, rectangles, polygons and bitmap copies are checked that way, while text,
 * ellipses and pies go to an engine installed through a shared pointer and are checked from a log
 * of its calls. Further tests cover the engine's absence, the limits on font height and text
 * width, and what resizing does to old and new pixels. The last one checks the canvas that records
 * calls, which other tests can query instead of pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/canvas/bitmap.h"
#include "platform/canvas/canvas.h"
#include "support/recording_canvas.h"

namespace {

// A bitmap of one background colour and its picture, one character per pixel.
struct Canvas_Fixture : ::testing::Test {
  Bitmap bmp;
  // Refers to the canvas inside bmp, so it must stay declared after it: members are initialised in
  // declaration order.
  Canvas& c = bmp.Canvas;
  // The colour is set before the size because new pixels take the brush colour of that moment.
  // Pixels that already exist are kept, so a second call with the same size does not clear the
  // picture, though it does overwrite the canvas's brush colour.
  void Make(int w, int h, int32_t background = 0x000000) {
    bmp.Brush_Color = background;
    bmp.Set_Size(w, h);
  }
  // Each pixel as the mark of its colour in the legend, '?' for any other.
  std::string Picture(const std::vector<std::pair<int32_t, char>>& legend) const {
    // Every row ends in a newline, the last one included, so expected pictures must too. If two
    // legend entries share a colour, the later mark wins.
    std::string s;
    for (int y = 0; y < bmp.Height(); ++y) {
      for (int x = 0; x < bmp.Width(); ++x) {
        char ch = '?';
        const uint32_t p = bmp.Row(y)[x];
        for (const auto& [color, mark] : legend)
          if (p == raster::Pixel_Of(color)) ch = mark;
        s += ch;
      }
      s += '\n';
    }
    return s;
  }
};

// Colour values hold red in the low byte and blue in the third, the reverse of the pixels in a
// bitmap row.
constexpr int32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, Black = 0x000000;

TEST_F(Canvas_Fixture, ColourValuesBecomePixelsWithRedAndBlueExchanged) {
  Make(3, 1);
  // In the last case 0x12 and 0x56 change places and the middle byte 0x34 stays, which a pure
  // primary colour could not show.
  const std::pair<int32_t, uint32_t> cases[] = {
      {Red, 0xFF0000}, {Green, 0x00FF00}, {Blue, 0x0000FF}, {0x123456, 0x563412}};
  for (const auto& [color, pixel] : cases) {
    c.Pen.Color = color;
    c.MoveTo(0, 0);
    c.LineTo(1, 0);
    EXPECT_EQ(bmp.Row(0)[0], pixel) << std::hex << color;
  }
  // A colour value with a top byte (never a valid colour) still writes a fresh pixel.
  c.Pen.Color = static_cast<int32_t>(0xFF00FF00u);
  c.MoveTo(0, 0);
  c.LineTo(1, 0);
  // Only the low three bytes reach the pixel. In a fade-code bitmap the top byte has a meaning of
  // its own, so a colour must not leak into it.
  EXPECT_EQ(bmp.Row(0)[0], 0x00FF00u);
}

TEST_F(Canvas_Fixture, LineToMovesThePenAndPolylineDoesNot) {
  Make(6, 3);
  c.Pen.Color = Red;
  c.MoveTo(0, 0);
  c.LineTo(3, 0);
  c.LineTo(3, 2);
  EXPECT_EQ(c.Pen_Pos(), (Canvas_Point{3, 2}));
  const Canvas_Point pts[] = {{5, 0}, {5, 2}};
  c.Pen.Color = Green;
  c.Polyline(pts);
  EXPECT_EQ(c.Pen_Pos(), (Canvas_Point{3, 2}));
  // A line leaves out its end point. The pixel at (3,0) is drawn by the second line, which starts
  // there, and (3,2) and (5,2) stay black.
  EXPECT_EQ(Picture({{Black, '.'}, {Red, 'r'}, {Green, 'g'}}),
            "rrrr.g\n"
            "...r.g\n"
            "......\n");
}

TEST_F(Canvas_Fixture, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  struct Case {
    const char* name;
    Brush_Style style;
    int x1, y1, x2, y2;
    const char* picture;
  };
  // The right and bottom edges are exclusive: 0,0,5,4 covers columns 0 to 4 and rows 0 to 3.
  // Reversed corners are sorted first, so 5,4,1,1 covers columns 1 to 4 and rows 1 to 3. The last
  // case spans more than an int can hold as a width, so clipping must not overflow.
  const Case cases[] = {
      {"solid", Brush_Style::Solid, 0, 0, 5, 4, "ppppp.\npbbbp.\npbbbp.\nppppp.\n"},
      {"clear brush", Brush_Style::Clear, 0, 0, 5, 4, "ppppp.\np...p.\np...p.\nppppp.\n"},
      {"corners reversed", Brush_Style::Solid, 5, 4, 1, 1, "......\n.pppp.\n.pbbp.\n.pppp.\n"},
      {"two wide has no inside", Brush_Style::Solid, 1, 0, 3, 4, ".pp...\n.pp...\n.pp...\n.pp...\n"},
      {"far outside: only the brush shows", Brush_Style::Solid, INT_MIN, INT_MIN, INT_MAX, INT_MAX,
       "bbbbbb\nbbbbbb\nbbbbbb\nbbbbbb\n"},
  };
  for (const Case& k : cases) {
    Make(6, 4);
    // Making the same size again keeps the previous row's drawing, so it is wiped here.
    bmp.Fill(0);
    c.Pen.Color = Red;
    // Must follow Make, which writes the background into this same brush colour. The style is also
    // set for every row, since a clear brush would otherwise carry over.
    c.Brush.Color = Blue;
    c.Brush.Style = k.style;
    c.Rectangle(k.x1, k.y1, k.x2, k.y2);
    EXPECT_EQ(Picture({{Black, '.'}, {Red, 'p'}, {Blue, 'b'}}), k.picture) << k.name;
  }
}

TEST_F(Canvas_Fixture, FillRectUsesOnlyTheBrushAndAClearBrushFillsNothing) {
  Make(4, 3);
  c.Pen.Color = Red;
  c.Brush.Color = Blue;
  // Reversed corners again: the area is columns 1 and 2 of rows 0 and 1, with no outline in the
  // red pen.
  c.FillRect(3, 2, 1, 0);
  EXPECT_EQ(Picture({{Black, '.'}, {Red, 'p'}, {Blue, 'b'}}), ".bb.\n.bb.\n....\n");
  c.Brush.Style = Brush_Style::Clear;
  // Green is not in the legend, so a pixel filled by mistake would show as '?'.
  c.Brush.Color = Green;
  c.FillRect(0, 0, 4, 3);
  EXPECT_EQ(Picture({{Black, '.'}, {Red, 'p'}, {Blue, 'b'}}), ".bb.\n.bb.\n....\n");
}

// The cursor marker of the traces: an octagon filled with the background and outlined.
TEST_F(Canvas_Fixture, PolygonFillsThenOutlinesEveryCorner) {
  Make(9, 9);
  c.Pen.Color = Red;
  c.Brush.Color = Blue;
  const int cx = 4, cy = 4;
  const Canvas_Point octagon[] = {{cx - 3, cy - 1}, {cx - 1, cy - 3}, {cx + 1, cy - 3}, {cx + 3, cy - 1},
                                  {cx + 3, cy + 1}, {cx + 1, cy + 3}, {cx - 1, cy + 3}, {cx - 3, cy + 1}};
  // The last corner is joined to the first without being repeated in the list: the middle pixel of
  // the left side, at (1,4), belongs to that closing edge.
  c.Polygon(octagon);
  EXPECT_EQ(Picture({{Black, '.'}, {Red, 'p'}, {Blue, 'b'}}),
            ".........\n"
            "...ppp...\n"
            "..pbbbp..\n"
            ".pbbbbbp.\n"
            ".pbbbbbp.\n"
            ".pbbbbbp.\n"
            "..pbbbp..\n"
            "...ppp...\n"
            ".........\n");

  // Wiped so that the blue interior of the first pass cannot remain inside the outline drawn with
  // a clear brush.
  bmp.Fill(0);
  c.Brush.Style = Brush_Style::Clear;
  c.Polygon(octagon);
  EXPECT_EQ(Picture({{Black, '.'}, {Red, 'p'}, {Blue, 'b'}}),
            ".........\n"
            "...ppp...\n"
            "..p...p..\n"
            ".p.....p.\n"
            ".p.....p.\n"
            ".p.....p.\n"
            "..p...p..\n"
            "...ppp...\n"
            ".........\n");
}

TEST_F(Canvas_Fixture, DrawAndTransparentDrawCopyAnotherBitmap) {
  Make(4, 2, Green);
  Bitmap persistence(Bitmap_Kind::Fade_Codes);
  // The new pixels take this colour, which also serves as the transparent key below.
  persistence.Brush_Color = 0x010101;
  persistence.Set_Size(3, 1);
  persistence.Row(0)[1] = 0x230000FF;  // a fading blue pixel with its code
  // Source pixel 1 lands at column 1 + 1 of row 1. Its neighbours hold the key colour and leave
  // the green untouched.
  c.Draw_Transparent(1, 1, persistence, 0x010101);
  EXPECT_EQ(Picture({{Green, '.'}, {Blue, 'b'}}), "....\n..b.\n");
  // A plain copy has no key, so the 0x010101 pixels are written as well.
  c.Draw(0, 0, persistence);
  EXPECT_EQ(bmp.Row(0)[0], 0x010101u);
  EXPECT_EQ(bmp.Row(0)[1], 0x0000FFu);  // the fade code stays behind
}

// Records what the canvas hands to the font engine.
struct Shapes_Log final : Text_Shapes {
  std::vector<std::string> calls;
  // A fixed 7 pixels per byte, whatever the font, makes pen positions easy to work out. The call
  // is not logged, so measuring does not disturb the expected sequence.
  int Text_Width(const Canvas_Font& font, std::string_view text) override {
    return 7 * static_cast<int>(text.size());
  }
  void Text_Out(const raster::Surface&, int x, int y, std::string_view text, const Canvas_Font& font,
                const Canvas_Brush& brush) override {
    calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(text) + " " +
                    font.Name + " " + std::to_string(font.Height) +
                    (brush.Style == Brush_Style::Clear ? " clear" : " opaque"));
  }
  void Ellipse(const raster::Surface&, int x1, int y1, int x2, int y2, const Canvas_Pen&,
               const Canvas_Brush&) override {
    calls.push_back("ellipse " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) +
                    "," + std::to_string(y2));
  }
  void Pie(const raster::Surface&, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
           const Canvas_Pen&, const Canvas_Brush&) override {
    // Logs the bounding box first and then the two points that set the ends of the arc, all
    // exactly as the canvas passed them on.
    calls.push_back("pie " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                    std::to_string(y2) + " " + std::to_string(x3) + "," + std::to_string(y3) + " " +
                    std::to_string(x4) + "," + std::to_string(y4));
  }
};

// The engine is one pointer shared by all canvases. It is taken back in TearDown because the log
// dies with the fixture, and the tests without an engine need it to be null.
struct Installed_Shapes : ::testing::Test {
  Shapes_Log log;
  void SetUp() override { Install_Text_Shapes(&log); }
  void TearDown() override { Install_Text_Shapes(nullptr); }
};

TEST_F(Installed_Shapes, ScreenBitmapsHandTextEllipsesAndPiesToTheEngineInOrder) {
  Bitmap screen;
  screen.Set_Size(10, 10);
  Canvas& c = screen.Canvas;
  c.Font.Height = -13;
  c.Brush.Style = Brush_Style::Clear;
  c.TextOut(2, 3, "A1");
  // The pen moves right by the measured width: 2 + 2 x 7 = 16, on the same line.
  EXPECT_EQ(c.Pen_Pos(), (Canvas_Point{16, 3}));
  EXPECT_EQ(c.TextWidth("abc"), 21);
  c.Brush.Style = Brush_Style::Solid;
  // The box corners come in reversed and must reach the engine sorted, as 2,1,8,9. The two arc
  // points of the pie below keep their order, since swapping them would describe the other part of
  // the ellipse.
  c.Ellipse(8, 9, 2, 1);
  c.Pie(8, 9, 2, 1, 5, 0, 0, 5);
  const std::vector<std::string> expected{"text 2,3 A1 Tahoma -13 clear", "ellipse 2,1,8,9",
                                          "pie 2,1,8,9 5,0 0,5"};
  EXPECT_EQ(log.calls, expected);
}

TEST_F(Installed_Shapes, FadeCodeBitmapsGetNoTextEllipsesOrPies) {
  Bitmap persistence(Bitmap_Kind::Fade_Codes);
  persistence.Set_Size(10, 10);
  Canvas& c = persistence.Canvas;
  c.TextOut(1, 1, "no");
  c.Ellipse(0, 0, 5, 5);
  c.Pie(0, 0, 5, 5, 5, 2, 2, 0);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(c.Pen_Pos(), (Canvas_Point{15, 1}));  // the pen still moves as for any text
}

// With no engine installed the width is estimated, here 7 pixels for each of three characters, and
// the drawing calls must leave the background as it was.
TEST(NullTextShapes, MeasureByEstimateAndDrawNothing) {
  Bitmap b;
  b.Brush_Color = 0x112233;
  b.Set_Size(20, 20);
  b.Canvas.Font.Height = -13;
  EXPECT_EQ(b.Canvas.TextWidth("Vpp"), 21);
  b.Canvas.TextOut(0, 0, "Vpp");
  b.Canvas.Ellipse(0, 0, 20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(b.Row(y)[x], 0x332211u);
}

TEST(FontHeight, EitherSignIsAPixelSizeWithinLimits) {
  // The sign is ignored and 0 gives the default of 11. INT_MIN has no positive counterpart in an
  // int, so it must be limited without simply being negated.
  const std::pair<int, int> cases[] = {{-13, 13}, {15, 15}, {0, 11}, {-1, 1}, {INT_MIN, Max_Font_Height_Px},
                                       {INT_MAX, Max_Font_Height_Px}};
  for (auto [height, px] : cases) {
    Canvas_Font f;
    f.Height = height;
    EXPECT_EQ(Font_Height_Px(f), px) << height;
  }
}

TEST(FontHeight, EstimatedWidthCountsCharactersNotBytes) {
  Canvas_Font f;
  f.Height = -11;  // 6 px a character
  EXPECT_EQ(Estimated_Text_Width(f, ""), 0);
  EXPECT_EQ(Estimated_Text_Width(f, "Trig."), 30);
  // Four Cyrillic letters take eight bytes in UTF-8; counting bytes would give 48.
  EXPECT_EQ(Estimated_Text_Width(f, "Вход"), 24);
  f.Height = INT_MIN;
  // Ten million characters at the largest font height exceed the int range, so the width stops at
  // INT32_MAX instead of wrapping.
  EXPECT_EQ(Estimated_Text_Width(f, std::string(10000000, 'x')), INT32_MAX);
}

TEST(BitmapSize, NewPixelsTakeTheBrushColourAndOldOnesStay) {
  Bitmap b;
  b.Brush_Color = Red;
  // Brush_Color and the canvas's brush colour are one value, reached by two names.
  EXPECT_EQ(b.Canvas.Brush.Color, Red);
  b.Set_Size(2, 1);
  b.Row(0)[0] = 0x00ABCDEF;
  b.Canvas.Brush.Color = Blue;
  // Growing from 2x1 to 3x2 keeps both old pixels in place, while the new column and the new row
  // take the blue that is current now.
  b.Set_Size(3, 2);
  EXPECT_EQ(b.Row(0)[0], 0x00ABCDEFu);
  EXPECT_EQ(b.Row(0)[1], raster::Pixel_Of(Red));
  EXPECT_EQ(b.Row(0)[2], raster::Pixel_Of(Blue));
  EXPECT_EQ(b.Row(1)[0], raster::Pixel_Of(Blue));
  // A negative width counts as 0, and the height is still taken over.
  b.Set_Size(-5, 4);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 4);
}

TEST(RecordingCanvas, LogsEachCallWithItsColourAndState) {
  Recording_Canvas r;
  r.Pen.Color = Red;
  r.Brush.Color = Blue;
  r.Font.Color = Green;
  r.Font.Height = -15;
  r.MoveTo(1, 2);
  r.LineTo(5, 2);
  r.FillRect(0, 0, 4, 4);
  r.Brush.Style = Brush_Style::Clear;
  r.TextOut(10, 20, "Vpp = 1.00 V");
  const Canvas_Point tri[] = {{0, 0}, {3, 0}, {0, 3}};
  r.Polygon(tri);
  Bitmap src;
  src.Set_Size(7, 5);
  r.Draw_Transparent(2, 3, src, 0x010101);

  // Fatal on a mismatch, because the checks below index the calls by position; MoveTo is logged
  // too, as call 0.
  ASSERT_EQ(r.Calls.size(), 6u);
  const auto& line = r.Calls[1];
  EXPECT_EQ(line.kind, Canvas_Call_Kind::LineTo);
  EXPECT_EQ(line.points, (std::vector<Canvas_Point>{{1, 2}, {5, 2}}));
  EXPECT_EQ(line.color, Red);
  EXPECT_EQ(r.Calls[2].color, Blue);  // FillRect paints in the brush colour
  const auto& text = r.Calls[3];
  EXPECT_EQ(text.kind, Canvas_Call_Kind::TextOut);
  EXPECT_EQ(text.text, "Vpp = 1.00 V");
  EXPECT_EQ(text.color, Green);
  EXPECT_EQ(text.font.Height, -15);
  EXPECT_EQ(text.brush.Style, Brush_Style::Clear);
  // The text is 12 characters at an estimated 8 pixels each for height 15, so the pen ends at 106.
  EXPECT_EQ(r.Pen_Pos(), (Canvas_Point{10 + 12 * 8, 20}));
  EXPECT_EQ(r.Calls[4].points.size(), 3u);
  // A bitmap copy is logged as its target position followed by the source's size, with the
  // transparent key as the colour.
  EXPECT_EQ(r.Calls[5].points, (std::vector<Canvas_Point>{{2, 3}, {7, 5}}));
  EXPECT_EQ(r.Calls[5].color, 0x010101);

  EXPECT_EQ(r.Texts(), std::vector<std::string>{"Vpp = 1.00 V"});
  const int top[] = {4, 6}, bottom[] = {9, 7};
  r.Column_Strokes(20, top, bottom);
  EXPECT_EQ(r.Calls.back().kind, Canvas_Call_Kind::Column_Strokes);
  // Each column gives a pair of points, its top and then its bottom, and x goes up by one from 20
  // for each array element.
  EXPECT_EQ(r.Calls.back().points, (std::vector<Canvas_Point>{{20, 4}, {20, 9}, {21, 6}, {21, 7}}));
  EXPECT_EQ(r.Calls.back().color, Red);
  EXPECT_EQ(r.Of_Kind(Canvas_Call_Kind::LineTo).size(), 1u);
  std::ostringstream os;
  os << line;
  // The colour is printed as a colour value, with red in the low byte, and not as a pixel.
  EXPECT_EQ(os.str(), "LineTo (1,2) (5,2) colour 0x0000ff");
}

}  // namespace
