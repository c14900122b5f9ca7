#include "calibration/zeroclbr.h"

#include <gtest/gtest.h>

#include "acquisition/register_image.h"

namespace {

constexpr int32_t Centre = (10000 + 55000) / 2;  // 32500, the centre of the default points

TEST(ZeroLevel, PointPairBySlopeAndMiddleOfTheRange) {
  const Clbr_Block zero = Default_Zero_Clbr();
  struct Case {
    uint8_t range;
    int32_t level, code;
  };
  const Case cases[] = {
      {14, Centre, 13500},        {14, Centre + 1000, 13700},  // k = 9000 / 45000
      {2, Centre + 1000, 13700},  {0, Centre - 1000, 13300},   // any other code: P1/P2
      {9, Centre + 1000, 34250},                               // k = 0.5 about 33750
      {15, Centre + 1000, 27400}, {3, Centre + 1000, 27400}, {7, Centre + 1000, 27400},
  };
  for (const Case& c : cases) {
    const Zero_Dac r = Zero_Level_To_DAC(zero, Analog_Channel::A1, c.level, c.range, 0);
    EXPECT_EQ(r.code, c.code) << "range " << int(c.range) << " level " << c.level;
    EXPECT_EQ(r.supply_corr, 0);
  }
}

TEST(ZeroLevel, AttenuatorInThePathCentresTheOffset) {
  const Clbr_Block zero = Default_Zero_Clbr();
  const int32_t centred = Zero_Level_To_DAC(zero, Analog_Channel::A1, 32768, 14, 0).code;
  for (uint8_t atten : {8, 9, 15})
    EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, 1000, 14, atten).code, centred);
}

TEST(ZeroLevel, EqualPointsGiveTheMiddleCodeWithoutCorrection) {
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_A2_P5, uint16_t{20000});
  zero.Set(Zero_A2_P6, uint16_t{20000});
  zero.Set(Zero_Clbr_V, uint16_t{50000});  // would give a correction otherwise
  const Zero_Dac r = Zero_Level_To_DAC(zero, Analog_Channel::A2, 1234, 9, 0);
  EXPECT_EQ(r.code, 32768);
  EXPECT_EQ(r.supply_corr, 0);
}

TEST(ZeroLevel, SupplyCorrectionFromTheLoadedMeasurementIsLimited) {
  struct Case {
    uint16_t loaded_da1;
    int8_t corr;
  };
  // V - V_loaded = 1000; s = (P2 - dA1) / 1000; correction = 256 x k x s with k = 0.2.
  const Case cases[] = {{54000, 51}, {56000, -51}, {45000, 127}, {65000, -127}, {55000, 0}};
  for (const Case& c : cases) {
    Clbr_Block zero = Default_Zero_Clbr();
    zero.Set(Zero_Clbr_V, uint16_t{50000});
    zero.Set(Zero_Clbr_V_Loaded, uint16_t{49000});
    zero.Set(Zero_Clbr_dA1, c.loaded_da1);
    EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, Centre, 14, 0).supply_corr, c.corr)
        << c.loaded_da1;
  }
}

TEST(ZeroLevel, EachChannelReadsOnlyItsOwnPoints) {
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_A1_P1, uint16_t{30000});
  zero.Set(Zero_Clbr_dA1, uint16_t{1});
  const Clbr_Block defaults = Default_Zero_Clbr();
  for (uint8_t range : {14, 9, 15}) {
    EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A2, 40000, range, 0).code,
              Zero_Level_To_DAC(defaults, Analog_Channel::A2, 40000, range, 0).code);
  }
  EXPECT_NE(Zero_Level_To_DAC(zero, Analog_Channel::A1, 40000, 14, 0).code,
            Zero_Level_To_DAC(defaults, Analog_Channel::A1, 40000, 14, 0).code);
}

TEST(ZeroLevel, LevelsBeyondTheCalibratedSpanAreLimitedNotWrapped) {
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_A1_P2, uint16_t{10001});  // one code per 9000 DAC steps
  EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, 65535, 14, 0).code, 65535);
  EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, INT32_MIN, 14, 0).code, 0);
  zero.Set(Zero_A1_P2, uint16_t{9999});  // falling slope
  EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, 65535, 14, 0).code, 0);
}

TEST(ZeroLevel, NamedConversionsUseTheRecordAndSetTheirSupplyRegister) {
  Set_Default_Clbr();
  Zero_Clbr_Block.Set(Zero_Clbr_V, uint16_t{50000});
  Zero_Clbr_Block.Set(Zero_Clbr_V_Loaded, uint16_t{49000});
  Zero_Clbr_Block.Set(Zero_Clbr_dA1, uint16_t{54000});  // A1: +51
  Zero_Clbr_Block.Set(Zero_Clbr_dA2, uint16_t{56000});  // A2: -51
  Device_Register_Image.Clear();
  EXPECT_EQ(Zero_Level_To_DAC_A1(Centre, 14, 0), 13500);
  EXPECT_EQ(Zero_Level_To_DAC_A2(Centre, 14, 0), 13500);
  EXPECT_EQ(Device_Register_Image.Get_Signed(Reg_A1_Supply_Corr), 51);
  EXPECT_EQ(Device_Register_Image.Get_Signed(Reg_A2_Supply_Corr), -51);
  Set_Default_Clbr();
}

}  // namespace
