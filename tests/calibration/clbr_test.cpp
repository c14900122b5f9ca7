/*
 * Checks the conversions from generator level, frequency adjustment and trigger threshold to
 * 16-bit DAC codes, and the DAC correction table. The fixture loads the default calibration
 * records before each test, and some tests then change one field to reach a degenerate line or
 * another factor. Out-of-range input is expected to stop at 0 or 65535, and a calibration segment
 * without height to give the middle code 32768.
 */
#include "acquisition/clbr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "acquisition/clbr_records.h"
#include "support/program_state.h"

namespace {

class Converters : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Set_Default_Clbr();
  }
};

TEST_F(Converters, GeneratorLevelAlongTheCalibrationLine) {
  struct Case {
    int32_t uV, code;
  };
  const Case cases[] = {
      {0, 32768},
      {3000000, 60075},  // 32768 + 24576 x 3000 / 2700, rounded
      {-3000000, 5461},  // the mirror image
      {2700000, 57344},  // exactly the upper calibration point
      {-2700000, 8192},
      {-10000000, 0},    // beyond the DAC: limited
      {10000000, 65535},
      {INT32_MIN, 0},
      {INT32_MAX, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(Gen_Level_To_DAC_Code(c.uV), c.code) << c.uV;
}

TEST_F(Converters, GeneratorSegmentWithoutHeightGivesTheMiddleCode) {
  // Levels from 0 upwards use the V1 to V3 segment, which now has no height to divide by.
  LAST_VALID_SYS_CLBR.Set(Gen_Clbr_V3, int16_t{0});  // V3 = V1, V1 != V2
  EXPECT_EQ(Gen_Level_To_DAC_Code(0), 32768);
  EXPECT_EQ(Gen_Level_To_DAC_Code(1000000), 32768);
  EXPECT_EQ(Gen_Level_To_DAC_Code(-2700000), 8192);  // negative levels still use V1 - V2
}

TEST_F(Converters, FrequencyAdjustInterpolatesAndExtrapolates) {
  struct Case {
    double ppm;
    int32_t code;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The points -600 to 600 stand for -6 to 6 ppm, at codes 8192 apart around 32768. So 1.5 ppm is
  // half a segment, 32768 + 4096 = 36864. NaN gives the middle code.
  const Case cases[] = {
      {0, 32768},  {-3, 24576}, {6, 49152},  {-6, 16384}, {1.5, 36864},
      {10, 60075},  // beyond the last point, along the last segment
      {-10, 5461},  // below the first point, along the first segment
      {-20, 0},    {20, 65535}, {inf, 65535}, {-inf, 0},
      {std::nan(""), 32768},
  };
  for (const Case& c : cases) EXPECT_EQ(Ppm_To_Freq_Adj_Code(c.ppm), c.code) << c.ppm;
}

TEST_F(Converters, FrequencyAdjustWithEqualNeighbouringPointsGivesTheMiddleCode) {
  LAST_VALID_SYS_CLBR.Set(Freq_Adj_Point(3), int16_t{-300});  // -600, -300, -300, 300, 600
  // One flat segment is enough: -12 and 5 ppm lie outside it and still get the middle code.
  for (double ppm : {-12.0, 0.0, 5.0}) EXPECT_EQ(Ppm_To_Freq_Adj_Code(ppm), 32768) << ppm;
}

TEST_F(Converters, ThresholdCodeIsAQuarterOfTheThresholdOnA3V3Scale) {
  struct Case {
    int32_t mV, code;
  };
  // 500 mV / 4 = 125 mV, and 125 / 3300 of full scale is 2482.
  const Case cases[] = {
      {0, 0}, {500, 2482}, {1500, 7447}, {-100, 0}, {100000, 65535}, {INT32_MIN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Thresh_To_DAC_Code(c.mV), c.code) << c.mV;
}

TEST_F(Converters, DacCorrectionTableFromItsFactor) {
  struct Case {
    uint8_t k;
    int index, entry;
  };
  // Bit b of the index adds K div 2^(5 - b), each term cut to a whole number, and the sum stops at
  // 255. For K = 100, index 33 has bits 5 and 0: 100 + 3 = 103.
  const Case cases[] = {
      {64, 0, 0},    {64, 1, 2},    {64, 63, 126},  // K = 64: 2i
      {0, 1, 2},     {0, 63, 126},                   // 0 stands for 64
      {255, 31, 7 + 15 + 31 + 63 + 127}, {255, 32, 255}, {255, 63, 255},
      {1, 31, 0},    {1, 32, 1},    {1, 63, 1},
      {100, 33, 100 + 3},  // K + K div 32
  };
  for (const Case& c : cases) {
    LAST_VALID_SYS_CLBR.Set(DAC_CORR, c.k);
    // The table is derived from the stored factor, so it has to be rebuilt after each change.
    Build_Dac_Corr_Table();
    EXPECT_EQ(Dac_Corr_Table[c.index], c.entry) << "K " << int(c.k) << " index " << c.index;
  }
}

}  // namespace
