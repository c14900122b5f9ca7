#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "display/services.h"
#include "platform/numbers.h"

namespace {

// Every table is written with '.'; under ',' the same texts carry ',' instead.
class FormatValueUnit : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { ASSERT_TRUE(Set_Decimal_Separator(GetParam())); }
  void TearDown() override { Set_Decimal_Separator('.'); }
};

struct Case {
  double value;
  int32_t unit;
  int32_t resolution;
  bool compact;
  const char* text;
};

void Expect_Texts(const Case* begin, const Case* end, char separator) {
  for (const Case* c = begin; c != end; ++c) {
    std::string want = c->text;
    std::replace(want.begin(), want.end(), '.', separator);
    EXPECT_EQ(Format_Value_Unit(c->value, c->unit, c->resolution, c->compact), want)
        << c->value << " unit " << c->unit << " resolution " << c->resolution;
  }
}

TEST_P(FormatValueUnit, WorkedExamples) {
  const Case cases[] = {
      {1234.5678, 2, -6, false, "1.23457 kHz"},
      {1500000, 1, -3, false, "1.50 V"},
      {47000, 5, -3, false, "47.0 kOhm"},
      {2200, 3, -3, false, "2.20 nF"},
      {0.00042, 6, -4, false, "420.0 pW"},
      {12345678.9, 2, -8, false, "12.345 679 MHz"},
      {-0.0005, 2, -3, false, "-0.50 mHz"},
      {250, 0, 4, false, "250 nS"},
      {1000, 2, 4, false, "1.000 kHz"},
      {1234567, 2, 4, false, "1.234 567 MHz"},
      {0.5, 2, 4, false, "500 mHz"},
      {500000, 1, -3, true, "500m"},
      {3300000, 1, -3, true, "3.30V"},
      {1234, 0, 4, true, "1.234uS"},
      {2000000, 1, -3, true, "2.00V"},
      {20, 1, -3, true, "20.0u"},
  };
  Expect_Texts(std::begin(cases), std::end(cases), GetParam());
}

TEST_P(FormatValueUnit, RowsDecimalsAndGrouping) {
  const Case cases[] = {
      // Zero: the lowest row of each unit.
      {0, 2, -4, false, "0.000 mHz"},
      {0, 6, -4, false, "0.000 aW"},
      {0, 1, -4, false, "0.000 uV"},
      {0, 0, -4, false, "0.000 nS"},
      {0, 3, -4, false, "0.000 fF"},
      // Time and voltage never go below nano / micro.
      {0.5, 0, -3, false, "0.50 nS"},
      {0.5, 1, -3, false, "0.50 uV"},
      // The row is chosen before rounding.
      {999.96, 2, -4, false, "1000.0 Hz"},
      // A threshold belongs to the upper row.
      {1000, 2, -4, false, "1.000 kHz"},
      {10, 1, -4, false, "10.00 uV"},
      {1e-3, 6, -3, false, "1.00 nW"},
      // Sign kept, row by magnitude.
      {-1500000, 1, -3, false, "-1.50 V"},
      // No decimals.
      {1234, 2, 0, false, "1 kHz"},
      {123, 2, -1, false, "123 Hz"},
      // Power's lowest rows.
      {5e-12, 6, -3, false, "5.00 aW"},
      {5e-9, 6, -3, false, "5.00 fW"},
      {5e-6, 6, -3, false, "5.00 pW"},
      {5e9, 6, -3, false, "5.00 kW"},
      {47e6, 4, -3, false, "47.0 mH"},
      // 1e12 and more stay in the top row; positive resolutions keep counting decades there.
      {2.5e12, 0, -4, false, "2500.0 S"},
      {2.5e12, 0, 4, false, "2500.000 000000000 S"},
      {999e9, 0, 4, false, "999.000 000000 S"},
      // Positive resolution below one base unit.
      {0.25, 0, 1, false, "0.250 nS"},
      {0.25, 2, 1, false, "250 mHz"},
      {123456, 2, 7, false, "123 kHz"},
      // Digits past the fifteenth are zeros.
      {1234567890123.456, 0, 1, false, "1234.567 890123460000 S"},
  };
  Expect_Texts(std::begin(cases), std::end(cases), GetParam());
}

TEST_P(FormatValueUnit, OtherUnitCodesGiveTheBareNumber) {
  const Case cases[] = {
      {0.5, 7, -3, false, "500"},     // chosen as for codes 2 to 5
      {0.5, 7, -3, true, "500"},
      {4700, 100, -3, false, "4.70"},
      {0.5, -1, -3, false, "0.50"},  // below 2: no milli row
  };
  Expect_Texts(std::begin(cases), std::end(cases), GetParam());
}

TEST_P(FormatValueUnit, ExtremeArgumentsStayBounded) {
  constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
  constexpr int32_t highest = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {1, 2, lowest, false, "1.000 000000000000000 Hz"},  // decimals capped
      {1, 2, highest, false, "1 Hz"},
      {NAN, 2, -4, false, "NAN mHz"},  // a NaN takes the first row of its unit
      {NAN, 1, -4, false, "NAN uV"},
      {INFINITY, 2, -4, false, "INF GHz"},
      {-INFINITY, 5, 4, false, "-INF GOhm"},
  };
  Expect_Texts(std::begin(cases), std::end(cases), GetParam());
}

TEST_P(FormatValueUnit, ShortNumbers) {
  const std::pair<double, const char*> cases[] = {{50, "50"}, {75.004, "75"}, {12.5, "12.5"}, {-0.26, "-0.3"},
                                                  {49.995, "50.0"}, {0, "0"}};
  for (const auto& [value, text] : cases) {
    std::string want = text;
    std::replace(want.begin(), want.end(), '.', GetParam());
    EXPECT_EQ(Format_Short_Number(value), want) << value;
  }
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, FormatValueUnit, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "Point" : "Comma"; });

}  // namespace
