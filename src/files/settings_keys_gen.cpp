// Keys of "Trigger", "Generator", "FFT" and "Decoders".
#include "acquisition/global.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "files/ini_store.h"
#include "files/settings_keys.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

using F = TMFrm_Controls;

// ---- Trigger ------------------------------------------------------------------------------

// The trigger source: a missing or invalid value takes the source the combo box shows; the
// combo box then shows the source.
void Write_Trig_Src(const Key_Context& c) { c.store.Write_Integer(c.section, c.def.key, Trig_Src); }
void Read_Trig_Src(const Key_Context& c) {
  ctl::Combo_Box& combo = c.form.ComboBox_Trig_Src;
  const int32_t count = combo.Count();
  const auto valid = [&](int32_t v) { return v >= 0 && v < count; };
  const std::optional<int32_t> v = c.store.Try_Integer(c.section, c.def.key);
  if (v && valid(*v)) Trig_Src = *v;
  else if (valid(combo.Item_Index())) Trig_Src = combo.Item_Index();
  if (valid(Trig_Src)) combo.Set_Item_Index(Trig_Src);
}

// ---- Generator ----------------------------------------------------------------------------

// The generator program in use: kept in the program INI only while the program is uploaded and
// the AWG mode is on; reloaded (quietly, by the supervisor timer) when the mode is on.
void Write_Awg_File(const Key_Context& c) {
  if (c.form.SpeedButton_AWG.Down() && Awg_Uploaded) c.store.Write_String(c.section, c.def.key, AWG_File);
}
void Read_Awg_File(const Key_Context& c) {
  if (!c.form.SpeedButton_AWG.Down()) return;
  AWG_File = c.store.Read_String(c.section, c.def.key, "");
  if (!AWG_File.empty()) AWG_File_State = 2;
}

// clang-format off
constexpr Key_Def Trigger_Table[] = {
  Button_Key("On", &F::SpeedButton_Trig_On),
  Custom_Key("Src", Store_Kind::Integer, Both_Files, Read_Trig_Src, Write_Trig_Src),
  Button_Key("Edge", &F::SpeedButton_TrigEdge),
  Button_Key("Auto", &F::SpeedButton_Auto),
  Button_Key("TPLUS", &F::SpeedButton_TPLUS),
  Level_Key("Lev_A1", &Trig_Lev_A1),
  Level_Key("Lev_A2", &Trig_Lev_A2),
  Level_Key("bgLev_A1", &Trig_bgLev_A1),
  Level_Key("bgLev_A2", &Trig_bgLev_A2),
  Int_Key("Pre", &Trig_Pre, Choice(0, 9)),
  Int_Key("Hyst", &Trig_Hyst, Choice(0, 9)),
  Int_Key("Tmin", &Trig_Tmin, Clamped(0, 1999)),
  Int_Key("Tmax", &Trig_Tmax, Clamped(1, 2000)),
  Int_Key("Tmult", &Trig_Tmult, Choice(0, 5)),
  Int_Key("T_Mode", &Trig_T_Mode, Choice(0, 2)),
  Int_Key("Levels", &Trig_Levels, Choice(0, 63)),
  Int_Key("Lev_Mask", &Trig_Lev_Mask, Choice(0, 63)),
  Int_Key("Extra_N", &Trig_Extra_N, Clamped(1, 1000)),
  Int_Key("Mode", &Trig_Mode, Choice(0, 10)),
  Int_Key("D123_Lev", &Trig_D123_Lev, Clamped(0, 1300)),
  Int_Key("D4_Lev", &Trig_D4_Lev, Clamped(0, 1300)),
  Flag_Key("Same_Lev", &Trig_Same_Lev),
};

constexpr Key_Range Scroll_10000 = Clamped(0, 10000);

constexpr Key_Def Generator_Table[] = {
  Button_Key("Sin", &F::SpeedButton_Sin),
  Button_Key("Rect", &F::SpeedButton_Rect),
  Button_Key("Trian", &F::SpeedButton_Trian),
  Button_Key("Up_Trian", &F::SpeedButton_Up_Trian),
  Button_Key("Dn_Trian", &F::SpeedButton_Dn_Trian),
  Button_Key("Mod", &F::SpeedButton_Mod),
  Button_Key("Pulse", &F::SpeedButton_Pulse),
  Button_Key("F_Sweep", &F::SpeedButton_Sweep),
  Button_Key("AWG", &F::SpeedButton_AWG),
  Int_Key("Ampl", &Gen_Ampl, Clamped(0, 4095)),
  Int_Key("FFast", &Gen_FFast, Scroll_10000),
  Int_Key("FSlow", &Gen_FSlow, Scroll_10000),
  Int_Key("FStart", &Gen_FStart, Scroll_10000),
  Int_Key("FSweep", &Gen_FSweep, Scroll_10000),
  Int_Key("FMult", &Gen_FMult, Choice(0, 5)),
  Int_Key("TPulse", &Gen_TPulse, Scroll_10000),
  Int_Key("TPer", &Gen_TPer, Scroll_10000),
  Int_Key("TMult", &Gen_TMult, Choice(0, 5)),
  Int_Key("DC_Shift", &Gen_DC_Shift, Clamped(-3000, 3300)),
  Int_Key("GEN_DC_Mode", &GEN_DC_Mode, Choice(0, 3)),
  Int_Key("Mod_Type", &Gen_Mod_Type, Choice(0, 3)),
  Int_Key("Mod_Src", &Gen_Mod_Src, Choice(0, 8)),
  Int_Key("Inv", &Gen_Inv, Choice(0, 1)),
  Int_Key("MF_Fast", &Gen_MF_Fast, Scroll_10000),
  Int_Key("MF_Slow", &Gen_MF_Slow, Scroll_10000),
  Int_Key("MF_Mult", &Gen_MF_Mult, Choice(0, 4)),
  Int_Key("MF_Shape", &Gen_MF_Shape, Choice(0, 7)),
  Int_Key("Mod_Param", &Gen_Mod_Param, Clamped(0, 1000)),
  Int_Key("DF_Mult", &Gen_DF_Mult, Choice(0, 1)),
  Byte_Int_Key("Gen_Extra_Sel", &Gen_Extra_Sel, Choice(0, 7)),
  Flag_Key("Gen_Extra_Inv", &Gen_Extra_Inv),
  Byte_Int_Key("Gen_Match", &Gen_Match, Clamped(16, 240), Ini_Only),
  Int_Key("Gen_Sinxx_Corr", &Gen_Sinxx_Corr, Choice(0, 2), Ini_Only),
  Flag_Key("Gen_Corr", &Gen_Corr, Ini_Only),
  Flag_Key("Gen_200MHz", &Gen_200MHz, Ini_Only),
  Flag_Key("Gen_Test", &Gen_Test, Ini_Only),
  Int_Key("Gen_Load", &Gen_Load, Clamped(0, 1000)),
  Custom_Key("AWG_File", Store_Kind::String, Ini_Only, Read_Awg_File, Write_Awg_File),
};

constexpr Key_Def FFT_Table[] = {
  Menu_Key("View_A1", &F::Menu_FFT_A1),
  Menu_Key("View_A2", &F::Menu_FFT_A2),
  Int_Key("Size", &FFT_Size, Choice(0, 7)),
  Int_Key("Win", &FFT_Win, Choice(0, 8)),
  Int_Key("Scale", &FFT_Scale, Choice(0, 3)),
  Int_Key("Ave", &FFT_Ave, Choice(0, 6)),
  Int_Key("Zoom", &FFT_Zoom, Choice(0, 8)),
  Flag_Key("15dB_div", &FFT_15dB_div),
  Flag_Key("Power", &FFT_Power),
  Flag_Key("Ave_On", &FFT_Ave_On),
  Flag_Key("View_Sig", &FFT_View_Sig),
  Flag_Key("Calc_Both", &FFT_Calc_Both),
};

// Decoder lines: 0 off (CS: active), 1 A1, 2 A2, 3..6 D1..D4.
constexpr Key_Range Dec_Line = Choice(0, 6);

constexpr Key_Def Decoders_Table[] = {
  Int_Key("Type", &Dec_Type, Choice(0, 1)),
  Int_Key("Baud_Rate", &Dec_Baud_Rate, Choice(2, 400000000)),
  Int_Key("PRTY", &Dec_PRTY, Choice(0, 3)),
  Int_Key("Data_Bits", &Dec_Data_Bits, Choice(2, 32)),
  Int_Key("Stop_Bits", &Dec_Stop_Bits, Choice(1, 2)),
  Int_Key("MSB_First", &Dec_MSB_First, Choice(0, 1)),
  Int_Key("RXD", &Dec_RXD, Dec_Line),
  Int_Key("TXD", &Dec_TXD, Dec_Line),
  Int_Key("CLK", &Dec_CLK, Dec_Line),
  Int_Key("CS", &Dec_CS, Dec_Line),
  Int_Key("RXD_Inv", &Dec_RXD_Inv, Choice(0, 1)),
  Int_Key("TXD_Inv", &Dec_TXD_Inv, Choice(0, 1)),
  Int_Key("CLK_Inv", &Dec_CLK_Inv, Choice(0, 1)),
  Int_Key("CS_Inv", &Dec_CS_Inv, Choice(0, 1)),
  Int_Key("Display", &Dec_Display, Choice(0, 2)),
};
// clang-format on

}  // namespace

std::span<const Key_Def> Trigger_Keys() { return Trigger_Table; }
std::span<const Key_Def> Generator_Keys() { return Generator_Table; }
std::span<const Key_Def> FFT_Keys() { return FFT_Table; }
std::span<const Key_Def> Decoders_Keys() { return Decoders_Table; }
