// Keys of "NA_AA", "SysClbr" and "Advanced_Set".
#include "acquisition/global.h"
#include "files/settings_keys.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

using F = TMFrm_Controls;

constexpr Key_Range Probe_Att = Clamped(-600, 600);  // 0.1 dB

// clang-format off
constexpr Key_Def NA_AA_Table[] = {
  Menu_Key("NA", &F::Menu_NA),
  Menu_Key("NA_Amp_Range0", &F::Menu_NA_Amp_Range0),
  Menu_Key("NA_Amp_Range1", &F::Menu_NA_Amp_Range1),
  Menu_Key("NA_Amp_Range2", &F::Menu_NA_Amp_Range2),
  Menu_Key("NA_Amp_Range3", &F::Menu_NA_Amp_Range3),
  Menu_Key("NA_Amp_Range4", &F::Menu_NA_Amp_Range4),
  Menu_Key("NA_Amp_Range5", &F::Menu_NA_Amp_Range5),
  Menu_Key("NA_Ampl", &F::Menu_NA_Ampl),
  Menu_Key("NA_Phase", &F::Menu_NA_Phase),
  Menu_Key("AA", &F::Menu_AA),
  Menu_Key("AA_R25", &F::Menu_AA_R25),
  Menu_Key("AA_R50", &F::Menu_AA_R50),
  Menu_Key("AA_R75", &F::Menu_AA_R75),
  Menu_Key("AA_R100", &F::Menu_AA_R100),
  Menu_Key("AA_RVar", &F::Menu_AA_RVar),
  Menu_Key("AA_SWR_Range0", &F::Menu_AA_SWR_Range0),
  Menu_Key("AA_SWR_Range1", &F::Menu_AA_SWR_Range1),
  Menu_Key("AA_SWR_Range2", &F::Menu_AA_SWR_Range2),
  Menu_Key("AA_SWR_Range3", &F::Menu_AA_SWR_Range3),
  Menu_Key("AA_SWR_Range4", &F::Menu_AA_SWR_Range4),
  Menu_Key("AA_Q_Range0", &F::Menu_AA_Q_Range0),
  Menu_Key("AA_Q_Range1", &F::Menu_AA_Q_Range1),
  Menu_Key("AA_Q_Range2", &F::Menu_AA_Q_Range2),
  Menu_Key("AA_Imp_Range0", &F::Menu_AA_Imp_Range0),
  Menu_Key("AA_Imp_Range1", &F::Menu_AA_Imp_Range1),
  Menu_Key("AA_Imp_Range2", &F::Menu_AA_Imp_Range2),
  Menu_Key("AA_Imp_Range3", &F::Menu_AA_Imp_Range3),
  Menu_Key("AA_Imp_Range4", &F::Menu_AA_Imp_Range4),
  Menu_Key("AA_Imp_Range5", &F::Menu_AA_Imp_Range5),
  Menu_Key("AA_Imp_Range6", &F::Menu_AA_Imp_Range6),
  Menu_Key("AA_Imp_Range7", &F::Menu_AA_Imp_Range7),
  Menu_Key("AA_Imp_Range8", &F::Menu_AA_Imp_Range8),
  Menu_Key("AA_Imp_Range9", &F::Menu_AA_Imp_Range9),
  Menu_Key("AA_Imp_Range10", &F::Menu_AA_Imp_Range10),
  Menu_Key("AA_G1_Off", &F::Menu_AA_G1_Off),
  Menu_Key("AA_G1_SWR", &F::Menu_AA_G1_SWR),
  Menu_Key("AA_G1_RL", &F::Menu_AA_G1_RL),
  Menu_Key("AA_G1_Q", &F::Menu_AA_G1_Q),
  Menu_Key("AA_G2_Off", &F::Menu_AA_G2_Off),
  Menu_Key("AA_G2_Rs", &F::Menu_AA_G2_Rs),
  Menu_Key("AA_G2_Xs", &F::Menu_AA_G2_Xs),
  Menu_Key("AA_G2_Z", &F::Menu_AA_G2_Z),
  Menu_Key("AA_G2_Ph", &F::Menu_AA_G2_Ph),
  Menu_Key("AA_G2_Rp", &F::Menu_AA_G2_Rp),
  Menu_Key("AA_G2_Xp", &F::Menu_AA_G2_Xp),
  Menu_Key("AA_G3_Off", &F::Menu_AA_G3_Off),
  Menu_Key("AA_G3_Rs", &F::Menu_AA_G3_Rs),
  Menu_Key("AA_G3_Xs", &F::Menu_AA_G3_Xs),
  Menu_Key("AA_G3_Z", &F::Menu_AA_G3_Z),
  Menu_Key("AA_G3_Ph", &F::Menu_AA_G3_Ph),
  Menu_Key("AA_G3_Rp", &F::Menu_AA_G3_Rp),
  Menu_Key("AA_G3_Xp", &F::Menu_AA_G3_Xp),
  Menu_Key("AA_Smith_Chart", &F::Menu_Smith_Chart),
  Flag_Key("NA_m20_dB", &NA_m20_dB),
  Flag_Key("NA_Use_Clbr", &NA_Use_Clbr),
  Flag_Key("AA_Use_Clbr", &AA_Use_Clbr),
  Menu_Key("NA_AA_Zoom1", &F::Menu_IQ_Zoom_1),
  Menu_Key("NA_AA_Zoom2", &F::Menu_IQ_Zoom_2),
  Menu_Key("NA_AA_Zoom5", &F::Menu_IQ_Zoom_5),
  Menu_Key("NA_AA_Zoom10", &F::Menu_IQ_Zoom_10),
  Menu_Key("NA_AA_Zoom20", &F::Menu_IQ_Zoom_20),
  Text_Key("NA_Clbr_File", &NA_Clbr_File, Ini_Only, true),
  Text_Key("AA_Clbr_File", &AA_Clbr_File, Ini_Only, true),
};

constexpr Key_Def SysClbr_Table[] = {
  Int_Key("Freq_Clbr", &Freq_Clbr, Clamped(-1500, 1500), Ini_Only),  // 0.01 ppm
  Float_Key("Ref_Freg", &Ref_Freg, Ini_Only),
};

constexpr Key_Def Advanced_Set_Table[] = {
  Byte_Int_Key("AD_Match", &AD_Match, Clamped(16, 240), Ini_Only),
  Int_Key("Probe_1_Att", &Probe_1_Att, Probe_Att, Ini_Only),
  Int_Key("Probe_2_Att", &Probe_2_Att, Probe_Att, Ini_Only),
  Int_Key("AA_R0_Var", &AA_R0_Var, Clamped(100, 3200), Ini_Only),  // 0.1 ohm
  Flag_Key("Comma_CSV", &Comma_CSV, Ini_Only),
  Flag_Key("Gen_Lev_dBm", &Gen_Lev_dBm, Ini_Only),
  Flag_Key("Gen_Lev_50", &Gen_Lev_50, Ini_Only),
  Flag_Key("Dither_En", &Dither_En, Ini_Only),
  Flag_Key("Use_ADC_0", &Use_ADC_0, Ini_Only),
  Flag_Key("Async_ADC_Test", &Async_ADC_Test, Ini_Written_Only),
  Int_Key("Vel_Factor", &Vel_Factor, Clamped(1, 1000)),  // 0.1 %
  Flag_Key("Refl_Cursors", &Refl_Cursors),
  Flag_Key("IQ_Markers", &IQ_Markers),
  Flag_Key("IQ_Win_En", &IQ_Win_En),
  Flag_Key("Digital_BW_Flt", &Digital_BW_Flt),
  Flag_Key("Analog_BW_Flt", &Analog_BW_Flt),
  Int_Key("Ext_F_Mult", &Ext_F_Mult, Choice(1, 15)),
  Flag_Key("NA_Rx_Shift_En", &NA_Rx_Shift_En),
  Int_Key("NA_Rx_Shift_F", &NA_Rx_Shift_F),
  Flag_Key("NA_Fix_Rx_F", &NA_Fix_Rx_F),
  Flag_Key("NA_Async_Fs_En", &NA_Async_Fs_En),
  Int_Key("Async_Fs_NF", &Async_Fs_NF, Choice(1, 3)),
};
// clang-format on

}  // namespace

std::span<const Key_Def> NA_AA_Keys() { return NA_AA_Table; }
std::span<const Key_Def> SysClbr_Keys() { return SysClbr_Table; }
std::span<const Key_Def> Advanced_Set_Keys() { return Advanced_Set_Table; }
