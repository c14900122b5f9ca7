#include "acquisition/clbr.h"

#include <algorithm>
#include <cmath>

#include "acquisition/clbr_records.h"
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

void Lay_Out_Scroll_Dialog(ctl::Form& form, ctl::Label& value, ctl::Scroll_Bar& bar, int min,
                           int max, ctl::Button& ok, ctl::Button& cancel) {
  form.Set_Client_Size(320, 112);
  ctl::Place(value, form, 12, 12, 296, 20);
  value.Bold = true;
  ctl::Place(bar, form, 12, 40, 296, 18);
  bar.Set_Params(0, min, max);
  bar.Large_Change = 10;
  ctl::Place(ok, form, 140, 74, 80, 26);
  ctl::Place(cancel, form, 228, 74, 80, 26);
  ctl::Make_Dialog_Buttons(ok, cancel);
}
