/*
 * Holds the storage behind the settings, the instrument's reported values and some window state,
 * and supplies the start values of the settings. Apart from WIN_DT and the remote port and
 * timeout, the globals have no initialiser and begin at zero or empty, until Set_Settings_Defaults
 * assigns working values, calling Set_Advanced_Defaults for one section. The plain variables have
 * no locking of their own, so they rely on one owning thread; the values the worker reports are
 * atomic instead.
 */
#include "window_state/settings_globals.h"

// clang-format off
int32_t WIN_DT = 33;
uint8_t Sys_Debug, FLOW_CTRL_OFF;
// Each value is atomic only by itself: two of them read one after the other may stem from
// different status packets.
std::atomic<uint32_t> FIRM_VER, FPGA_VER;
std::atomic<uint16_t> FPGA_DT, FLASH_HASH, ON_CNT;
std::atomic<uint64_t> FPGA_DNA;
std::atomic<uint8_t> PIN, Flash_Failure, ZERO_CLBR, SYS_CLBR;
std::atomic<int32_t> Vcc;
std::atomic<uint32_t> Vcc_Raw;
uint8_t Ini_Loaded, Lang_Unanswered, Debug_Mode, Low_V_Div, Check_Dev_Type;
uint8_t Type_Bit0, Type_Bit1, Type_Bit01, Type_Mini;
std::atomic<uint8_t> Trig_Changed;
int32_t AWG_File_State;
std::string Remote_Title;
int32_t Gen_AWG_FFast, Gen_AWG_FSlow, AWG_Select;

// [Scope]
int32_t A1_Zero;
int32_t A2_Zero;
int32_t bgA1_Zero;
int32_t bgA2_Zero;
uint8_t bgD_Zero;

// [Trigger]
double Trig_Lev_A1;
// In the sample codes of the zeros, but as double, so a level can lie between two codes.
double Trig_Lev_A2;
double Trig_bgLev_A1;
double Trig_bgLev_A2;
int32_t Trig_Src;
int32_t Trig_Pre;
int32_t Trig_Hyst;
int32_t Trig_Tmin;
int32_t Trig_Tmax;
int32_t Trig_Tmult;
int32_t Trig_T_Mode;
int32_t Trig_Levels;
int32_t Trig_Lev_Mask;
int32_t Trig_Extra_N;
int32_t Trig_Mode;
int32_t Trig_D123_Lev;
int32_t Trig_D4_Lev;
uint8_t Trig_Same_Lev;

// [Common]
int32_t Marker_x;
int32_t Marker1_x;
int32_t Marker2_x;
int32_t Marker_y;
int32_t Marker1_y;
int32_t Marker2_y;
uint8_t Remote_Control;
// Initialised here because zero is a meaningful port (the system picks one), not a mark for "not
// set".
int32_t Remote_Port = Remote_Default_Port;
int32_t Remote_Timeout = Remote_Default_Timeout;

// [Generator]
int32_t Gen_Ampl;
int32_t Gen_FFast;
int32_t Gen_FSlow;
int32_t Gen_FStart;
int32_t Gen_FSweep;
int32_t Gen_FMult;
int32_t Gen_TPulse;
int32_t Gen_TPer;
int32_t Gen_TMult;
int32_t Gen_DC_Shift;
int32_t GEN_DC_Mode;
int32_t Gen_Mod_Type;
int32_t Gen_Mod_Src;
int32_t Gen_Inv;
int32_t Gen_MF_Fast;
int32_t Gen_MF_Slow;
int32_t Gen_MF_Mult;
int32_t Gen_MF_Shape;
int32_t Gen_Mod_Param;
int32_t Gen_DF_Mult;
uint8_t Gen_Extra_Sel;
uint8_t Gen_Extra_Inv;
uint8_t Gen_Match;
int32_t Gen_Load;
int32_t Gen_Sinxx_Corr;
uint8_t Gen_Corr;
uint8_t Gen_200MHz;
uint8_t Gen_Test;

// [FFT]
int32_t FFT_Size;
int32_t FFT_Win;
int32_t FFT_Scale;
uint8_t FFT_15dB_div;
uint8_t FFT_Power;
uint8_t FFT_Ave_On;
int32_t FFT_Ave;
int32_t FFT_Zoom;
uint8_t FFT_View_Sig;
uint8_t FFT_Calc_Both;

// [Decoders]
int32_t Dec_Type;
int32_t Dec_Baud_Rate;
int32_t Dec_PRTY;
int32_t Dec_Data_Bits;
int32_t Dec_Stop_Bits;
int32_t Dec_MSB_First;
int32_t Dec_RXD;
int32_t Dec_TXD;
int32_t Dec_CLK;
int32_t Dec_CS;
int32_t Dec_RXD_Inv;
int32_t Dec_TXD_Inv;
int32_t Dec_CLK_Inv;
int32_t Dec_CS_Inv;
int32_t Dec_Display;

// [Advanced_Set]
uint8_t AD_Match;
int32_t Vel_Factor;
uint8_t Refl_Cursors;
int32_t Probe_1_Att;
int32_t Probe_2_Att;
int32_t AA_R0_Var;
uint8_t Comma_CSV;
uint8_t IQ_Markers;
uint8_t IQ_Win_En;
uint8_t Gen_Lev_dBm;
uint8_t Gen_Lev_50;
uint8_t Digital_BW_Flt;
uint8_t Analog_BW_Flt;
uint8_t Dither_En;
uint8_t Use_ADC_0;
uint8_t Async_ADC_Test;
int32_t Ext_F_Mult;
uint8_t NA_Rx_Shift_En;
int32_t NA_Rx_Shift_F;
uint8_t NA_Fix_Rx_F;
uint8_t NA_Async_Fs_En;
int32_t Async_Fs_NF;

// [NA_AA]
uint8_t NA_m20_dB;
uint8_t NA_Use_Clbr;
uint8_t AA_Use_Clbr;

// [SysClbr]
int32_t Freq_Clbr;
double Ref_Freg;

// clang-format on

void Set_Settings_Defaults() {
  // These are unconditional assignments: a call after the INI is read would discard what it
  // loaded.
  Gen_AWG_FFast = 0;
  Gen_AWG_FSlow = 1;
  AWG_Select = 2048;
  // Of the 65536 codes a division takes 8192, so the zeros lie two divisions from either end of
  // the range, four apart.
  A1_Zero = 49152;
  A2_Zero = 16384;
  // Same codes as the zeros above, so each level starts on its channel's zero line; change them
  // together.
  Trig_Lev_A1 = 49152.0;
  Trig_Lev_A2 = 16384.0;
  Trig_Pre = 5;
  Trig_Hyst = 2;
  Trig_Tmin = 1000;
  Trig_Tmax = 1200;
  Trig_Tmult = 2;
  Trig_T_Mode = 0;
  Trig_Levels = 0;
  Trig_Lev_Mask = 0;
  Trig_Extra_N = 1;
  Trig_Mode = 1;
  Trig_D123_Lev = 165;
  Trig_D4_Lev = 165;
  Trig_Same_Lev = 0;
  // Of 5000 positions, 250 is half a division from the left edge: 25 pixels on a plot 500 wide.
  // Marker2_x mirrors it at the right.
  Marker_x = 250;
  Marker1_x = 250;
  Marker2_x = 4750;
  // Half a division (4096 codes) inside the range: 65536 - 4096 = 61440, with Marker2_y at the
  // opposite end.
  Marker_y = 61440;
  Marker1_y = 61440;
  Marker2_y = 4096;
  Remote_Control = 0;
  Remote_Port = Remote_Default_Port;
  Remote_Timeout = Remote_Default_Timeout;
  Gen_Ampl = 2000;
  Gen_FFast = 100;
  Gen_FSlow = 0;
  Gen_FStart = 1000;
  Gen_FSweep = 10000;
  Gen_FMult = 1;
  // Half of the period below, in the same multiplier.
  Gen_TPulse = 1000;
  Gen_TPer = 2000;
  Gen_TMult = 2;
  Gen_DC_Shift = 0;
  GEN_DC_Mode = 0;
  Gen_Mod_Type = 0;
  Gen_Mod_Src = 0;
  Gen_MF_Fast = 100;
  Gen_MF_Slow = 0;
  Gen_MF_Mult = 0;
  Gen_MF_Shape = 0;
  Gen_Mod_Param = 700;
  Gen_DF_Mult = 0;
  Gen_Extra_Sel = 0;
  Gen_Extra_Inv = 0;
  Gen_Match = 195;
  Gen_Load = 1000;
  Gen_Sinxx_Corr = 1;
  Gen_Corr = 1;
  Gen_200MHz = 0;
  Gen_Test = 0;
  FFT_Size = 7;
  FFT_Win = 2;
  FFT_Scale = 0;
  FFT_15dB_div = 0;
  FFT_Power = 0;
  FFT_Ave_On = 0;
  FFT_Ave = 3;
  // A setting, not the factor itself: FFT_Zoom_Value is derived from it and is at least 1.
  FFT_Zoom = 0;
  FFT_View_Sig = 1;
  FFT_Calc_Both = 0;
  Dec_Type = 0;
  Dec_Baud_Rate = 115200;
  Dec_PRTY = 0;
  Dec_Data_Bits = 8;
  Dec_Stop_Bits = 1;
  Dec_MSB_First = 0;
  // Four different numbers, so no two decoder lines start on the same source.
  Dec_RXD = 1;
  Dec_TXD = 3;
  Dec_CLK = 4;
  Dec_CS = 5;
  Dec_RXD_Inv = 0;
  Dec_TXD_Inv = 0;
  Dec_CLK_Inv = 0;
  Dec_CS_Inv = 0;
  Dec_Display = 0;
  // The two functions assign no variable in common, so the place of this call among the
  // assignments does not matter.
  Set_Advanced_Defaults();
  NA_m20_dB = 0;
  NA_Use_Clbr = 0;
  AA_Use_Clbr = 0;
  Freq_Clbr = 0;
  Ref_Freg = 5000000.0;
}

// Overwrites the section with constants and reads no state, so repeated calls give the same
// result. It changes the variables only; a caller with open controls has to update those itself.
void Set_Advanced_Defaults() {
  // Middle of the uint8_t range; values above 255 would wrap.
  AD_Match = 128;
  Vel_Factor = 1000;
  Refl_Cursors = 0;
  Probe_1_Att = 460;
  Probe_2_Att = 600;
  AA_R0_Var = 2000;
  Comma_CSV = 0;
  IQ_Markers = 1;
  IQ_Win_En = 1;
  Gen_Lev_dBm = 1;
  Gen_Lev_50 = 0;
  Digital_BW_Flt = 1;
  Analog_BW_Flt = 1;
  Dither_En = 1;
  Use_ADC_0 = 1;
  Async_ADC_Test = 0;
  Ext_F_Mult = 1;
  NA_Rx_Shift_En = 0;
  NA_Rx_Shift_F = 0;
  NA_Fix_Rx_F = 0;
  NA_Async_Fs_En = 0;
  Async_Fs_NF = 2;
}
