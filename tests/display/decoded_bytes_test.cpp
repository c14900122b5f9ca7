// Decoded serial words drawn as boxes in their band: a 200 x 256 plot at (0, 0), one pixel a
// sample, row 226 (codes 57856 .. 60928: rows 18 .. 30, middle 24).
#include <gtest/gtest.h>

#include <vector>

#include "display/decoded_bytes.h"
#include "plot_geometry_fixture.h"
#include "support/program_state.h"
#include "support/recording_canvas.h"

namespace {

using Points = std::vector<Canvas_Point>;
constexpr int32_t Ink = 0x00FF00, Red = 0x0000FF;

class Decoded_Bytes_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Set_Plot(200, 256);
  }
  Recording_Canvas Draw(const std::vector<Decoded_Byte>& records, int count, int32_t format = Decoded_Hex,
                        int first = 0, int samples = 100) {
    Recording_Canvas rc;
    Draw_Decoded_Bytes(rc, format, 0, 0, records, count, samples, Ink, 226, 1.0, first, 0);
    return rc;
  }
  Saved_Plot_Geometry saved;
};

TEST_F(Decoded_Bytes_Test, WordsAreBoxesJoinedByTheIdleLine) {
  const std::vector<Decoded_Byte> records = {{0, 0x55, 10, 40}, {Decoded_Parity_Error | Decoded_Framing_Error, 0x41, 50, 52}};
  const Recording_Canvas rc = Draw(records, 2);
  std::vector<Points> idle;
  for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::LineTo))
    if (c.color == Ink) idle.push_back(c.points);
  EXPECT_EQ(idle, (std::vector<Points>{{{0, 24}, {10, 24}}, {{40, 24}, {50, 24}}, {{52, 24}, {99, 24}}}));
  const auto boxes = rc.Of_Kind(Canvas_Call_Kind::Polyline);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].points, (Points{{10, 24}, {12, 18}, {38, 18}, {40, 24}, {38, 30}, {12, 30}, {10, 24}}));
  // A box narrower than 4 pixels has no bevel.
  EXPECT_EQ(boxes[1].points, (Points{{50, 24}, {50, 18}, {52, 18}, {52, 24}, {52, 30}, {50, 30}, {50, 24}}));
  // The first label fits, centred in its box; the second does not, and its errors show as a
  // red mark at its end.
  const auto texts = rc.Of_Kind(Canvas_Call_Kind::TextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "55");
  const int w = Estimated_Text_Width(texts[0].font, "55");
  EXPECT_EQ(texts[0].points[0], (Canvas_Point{(10 + 40 - w) / 2, 24 - 11 / 2 - 1}));
  EXPECT_EQ(texts[0].font.Color, Ink);
  std::vector<Points> marks;
  for (const Canvas_Call& c : rc.Of_Kind(Canvas_Call_Kind::LineTo))
    if (c.color == Red) marks.push_back(c.points);
  EXPECT_EQ(marks, (std::vector<Points>{{{51, 18}, {51, 30}}}));
}

TEST_F(Decoded_Bytes_Test, LabelsInEachFormatAndErrorsInRed) {
  struct Case {
    int32_t format;
    uint32_t value, flags;
    const char* text;
  };
  const Case cases[] = {
      {Decoded_Hex, 0x5, 0, "05"},      {Decoded_Hex, 0x1234, 0, "1234"},
      {Decoded_Decimal, 0x55, 0, "85"}, {Decoded_ASCII, 0x55, 0, "U"},
      {Decoded_ASCII, 0x1F, 0, "-"},    {Decoded_ASCII, 0xC8, 0, "-"},  // a negative signed byte
      {Decoded_Hex, 0xAA, Decoded_Parity_Error, "AA PE"},
      {Decoded_Hex, 0xAA, Decoded_Framing_Error, "AA FE"},
  };
  for (const Case& c : cases) {
    const Recording_Canvas rc = Draw({{c.flags, c.value, 0, 90}}, 1, c.format);
    const auto texts = rc.Of_Kind(Canvas_Call_Kind::TextOut);
    ASSERT_EQ(texts.size(), 1u) << c.text;
    EXPECT_EQ(texts[0].text, c.text);
    EXPECT_EQ(texts[0].font.Color, c.flags ? Red : Ink) << c.text;
  }
}

TEST_F(Decoded_Bytes_Test, WordsBeforeTheViewAndEmptyInputs) {
  // A word that ends before the first sample shown is left out; the next is drawn from there.
  const std::vector<Decoded_Byte> records = {{0, 1, 0, 3}, {0, 2, 8, 30}};
  const Recording_Canvas rc = Draw(records, 2, Decoded_Hex, 5);
  const auto boxes = rc.Of_Kind(Canvas_Call_Kind::Polyline);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].points[0], (Canvas_Point{3, 24}));
  EXPECT_TRUE(Draw(records, 0).Calls.empty());
  EXPECT_TRUE(Draw(records, 2, Decoded_Hex, 0, 0).Calls.empty());
  // A count beyond the records is cut to them.
  EXPECT_EQ(Draw(records, 1000000).Of_Kind(Canvas_Call_Kind::Polyline).size(), 2u);
}

}  // namespace
