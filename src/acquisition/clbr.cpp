#include "acquisition/clbr.h"

#include <algorithm>
#include <cmath>

#include "acquisition/clbr_records.h"
#include "acquisition/register_image.h"
#include "platform/int_convert.h"

std::atomic<uint8_t> Write_Zero_Clbr_Req, Write_Sys_Clbr_Req, Send_Dac_Corr_Table_Req, Clbr_Rx_Hold;
std::atomic<uint8_t> Zero_Clbr_Write_Result, Sys_Clbr_Write_Result;
std::array<uint8_t, 64> Dac_Corr_Table;

int32_t Dac_Code(double value) {
  if (std::isnan(value)) return Dac_Mid_Code;
  // Limiting before rounding gives the same result and keeps Round_To_Int in its range.
  if (value <= 0) return 0;
  if (value >= 65535) return 65535;
  return static_cast<int32_t>(Round_To_Int(value));
}

int32_t Gen_Level_To_DAC_Code(int32_t level_uV) {
  const Clbr_Block& r = LAST_VALID_SYS_CLBR;
  const int32_t v1 = r.Get(Gen_Clbr_V1), v2 = r.Get(Gen_Clbr_V2), v3 = r.Get(Gen_Clbr_V3);
  const int32_t span = level_uV < 0 ? v1 - v2 : v3 - v1;
  if (span == 0) return Dac_Mid_Code;
  const double q = 24576.0 / span;
  return Dac_Code((level_uV * 0.01 - v1) * q + 32768);
}

int32_t Ppm_To_Freq_Adj_Code(double ppm) {
  if (std::isnan(ppm)) return Dac_Mid_Code;
  const Clbr_Block& r = LAST_VALID_SYS_CLBR;
  double p[Freq_Adj_Point_Count];
  for (int k = 0; k < Freq_Adj_Point_Count; ++k) p[k] = r.Get(Freq_Adj_Point(k + 1));
  for (int k = 0; k + 1 < Freq_Adj_Point_Count; ++k)
    if (p[k] == p[k + 1]) return Dac_Mid_Code;
  const double x = ppm * 100;
  // The segment is chosen as for rising points; the first and last extrapolate.
  int seg = 3;
  for (int k = 0; k < 3; ++k)
    if (x <= p[k + 1]) {
      seg = k;
      break;
    }
  return Dac_Code((x - p[seg]) * 8192 / (p[seg + 1] - p[seg]) + 16384 + 8192 * seg);
}

int32_t Thresh_To_DAC_Code(int32_t threshold_mV) {
  const double v = threshold_mV * 0.001 * 0.25;
  return Dac_Code(65536 * v / 3.3);
}

void Build_Dac_Corr_Table() {
  unsigned k = LAST_VALID_SYS_CLBR.Get(DAC_CORR);
  if (k == 0) k = 64;
  for (unsigned i = 0; i < Dac_Corr_Table.size(); ++i) {
    unsigned sum = 0;
    for (int bit = 5; bit >= 0; --bit)
      if (i & (1u << bit)) sum += k >> (5 - bit);
    Dac_Corr_Table[i] = static_cast<uint8_t>(std::min(sum, 255u));
  }
}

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
