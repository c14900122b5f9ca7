#include "calibration/zeroclbr.h"

#include <algorithm>

#include "acquisition/register_image.h"
#include "calibration/clbr.h"
#include "platform/int_convert.h"

namespace {

struct Point_Pair {
  Clbr_Field<uint16_t> a, b;
  double step, middle;
};

Point_Pair Pair_For_Range(Analog_Channel channel, uint8_t range) {
  const bool a1 = channel == Analog_Channel::A1;
  switch (range) {
    case 9: return {a1 ? Zero_A1_P5 : Zero_A2_P5, a1 ? Zero_A1_P6 : Zero_A2_P6, 22500, 33750};
    case 3: case 7: case 15:
      return {a1 ? Zero_A1_P3 : Zero_A2_P3, a1 ? Zero_A1_P4 : Zero_A2_P4, 18000, 27000};
    default: return {a1 ? Zero_A1_P1 : Zero_A2_P1, a1 ? Zero_A1_P2 : Zero_A2_P2, 9000, 13500};
  }
}

// Sample codes per raw supply unit, from the range-14 points with and without load.
double Supply_Slope(const Clbr_Block& zero, Analog_Channel channel) {
  const int32_t v = zero.Get(Zero_Clbr_V), v_loaded = zero.Get(Zero_Clbr_V_Loaded);
  if (v == v_loaded) return 0;
  const bool a1 = channel == Analog_Channel::A1;
  const int32_t p2 = zero.Get(a1 ? Zero_A1_P2 : Zero_A2_P2);
  const int32_t loaded = zero.Get(a1 ? Zero_Clbr_dA1 : Zero_Clbr_dA2);
  return static_cast<double>(p2 - loaded) / (v - v_loaded);
}

int8_t Supply_Corr(double value) {
  // Finite here: the record's fields are 16-bit, so |k| <= 22500 and |s| <= 65535.
  return static_cast<int8_t>(std::clamp<int64_t>(Round_To_Int(value), -127, 127));
}

}  // namespace

Zero_Dac Zero_Level_To_DAC(const Clbr_Block& zero, Analog_Channel channel, int32_t level,
                           uint8_t range, uint8_t atten) {
  if (atten != 0) level = Dac_Mid_Code;
  const Point_Pair pair = Pair_For_Range(channel, range);
  const int32_t pa = zero.Get(pair.a), pb = zero.Get(pair.b);
  if (pa == pb) return {Dac_Mid_Code, 0};
  const double k = pair.step / (pb - pa);
  const double centre = (pa + pb) * 0.5;
  Zero_Dac r;
  r.supply_corr = Supply_Corr(256 * k * Supply_Slope(zero, channel));
  // A level beyond the calibrated span would give a code outside the DAC's range; its low 16
  // bits would put the trace at the opposite end, so the code is limited instead.
  r.code = Dac_Code((level - centre) * k + pair.middle);
  return r;
}

int32_t Zero_Level_To_DAC_A1(int32_t level, uint8_t range, uint8_t atten) {
  const Zero_Dac r = Zero_Level_To_DAC(Zero_Clbr_Block, Analog_Channel::A1, level, range, atten);
  Device_Register_Image.Set(Reg_A1_Supply_Corr, r.supply_corr);
  return r.code;
}

int32_t Zero_Level_To_DAC_A2(int32_t level, uint8_t range, uint8_t atten) {
  const Zero_Dac r = Zero_Level_To_DAC(Zero_Clbr_Block, Analog_Channel::A2, level, range, atten);
  Device_Register_Image.Set(Reg_A2_Supply_Corr, r.supply_corr);
  return r.code;
}

TForm_ZeroCalibrate* Form_ZeroCalibrate = nullptr;

TForm_ZeroCalibrate::TForm_ZeroCalibrate() : ctl::Form("Form_ZeroCalibrate") { Set_Client_Size(320, 200); }
