// The settings globals: one per INI key, with the defaults the main window gives them before
// the program INI is read. The GUI thread owns them; the worker reads what it needs of them
// through the snapshot it takes under the snapshot lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/language.h"

// clang-format off
// [System]
extern int32_t WIN_DT;          // device type the interface is built for (32..35, 49, 53)
extern uint8_t Sys_Debug;       // "Debug": only read from the INI
extern uint8_t FLOW_CTRL_OFF;   // only read from the INI
constexpr uint32_t SOFT_VER = 316;

// What the instrument's status packets report (written by the worker, read by the GUI).
extern std::atomic<uint32_t> FIRM_VER, FPGA_VER;
extern std::atomic<uint16_t> FPGA_DT, FLASH_HASH, ON_CNT;
extern std::atomic<uint64_t> FPGA_DNA;
extern std::atomic<uint8_t> PIN, Flash_Failure, ZERO_CLBR, SYS_CLBR;
extern std::atomic<int32_t> Vcc;         // supply in mV
extern std::atomic<uint32_t> Vcc_Raw;

// Main-window state that other units read.
// Lang_Russian (platform/language.h): non-zero: every caption and message in Russian.
extern uint8_t Ini_Loaded;      // the program INI was recognised
// The first start's language question is shown and not yet answered (the program may be closed
// meanwhile, by a signal or a lost display): the program INI written then holds no language and
// no marker, so that the next start asks again.
extern uint8_t Lang_Unanswered;
extern uint8_t Debug_Mode;      // Menu_Debug is checked
extern uint8_t Low_V_Div;       // Menu_Low_V_Div is checked
extern uint8_t Check_Dev_Type;  // compare the next frame's device type with WIN_DT
extern uint8_t Type_Bit0, Type_Bit1, Type_Bit01, Type_Mini;  // feature bits of WIN_DT
extern std::atomic<uint8_t> Trig_Changed;    // the next settings packet carries the trigger-changed bit
extern int32_t AWG_File_State;  // assemble AWG_File again: 0 no, 1 changed on disk, 2 reload
// While remote control is on: the address it listens on, which the window's title shows
// ("127.0.0.1:5025"); "" while it is off.
extern std::string Remote_Title;

// Generator values kept in no file.
extern int32_t Gen_AWG_FFast, Gen_AWG_FSlow, AWG_Select;

// [Scope]
extern int32_t A1_Zero;
extern int32_t A2_Zero;
extern int32_t bgA1_Zero;
extern int32_t bgA2_Zero;
extern uint8_t bgD_Zero;

// [Trigger]
extern double Trig_Lev_A1;
extern double Trig_Lev_A2;
extern double Trig_bgLev_A1;
extern double Trig_bgLev_A2;
extern int32_t Trig_Src;
extern int32_t Trig_Pre;
extern int32_t Trig_Hyst;
extern int32_t Trig_Tmin;
extern int32_t Trig_Tmax;
extern int32_t Trig_Tmult;
extern int32_t Trig_T_Mode;
extern int32_t Trig_Levels;
extern int32_t Trig_Lev_Mask;
extern int32_t Trig_Extra_N;
extern int32_t Trig_Mode;
extern int32_t Trig_D123_Lev;
extern int32_t Trig_D4_Lev;
extern uint8_t Trig_Same_Lev;

// [Common]
extern int32_t Marker_x;
extern int32_t Marker1_x;
extern int32_t Marker2_x;
extern int32_t Marker_y;
extern int32_t Marker1_y;
extern int32_t Marker2_y;
// Remote control (SCPI over TCP): on at start, the port (0: one the system picks) and how long
// the server waits on a client that keeps it waiting, in seconds.
extern uint8_t Remote_Control;
extern int32_t Remote_Port;
extern int32_t Remote_Timeout;
constexpr int32_t Remote_Default_Port = 5025;
constexpr int32_t Remote_Default_Timeout = 60;

// [Generator]
extern int32_t Gen_Ampl;
extern int32_t Gen_FFast;
extern int32_t Gen_FSlow;
extern int32_t Gen_FStart;
extern int32_t Gen_FSweep;
extern int32_t Gen_FMult;
extern int32_t Gen_TPulse;
extern int32_t Gen_TPer;
extern int32_t Gen_TMult;
extern int32_t Gen_DC_Shift;
extern int32_t GEN_DC_Mode;
extern int32_t Gen_Mod_Type;
extern int32_t Gen_Mod_Src;
extern int32_t Gen_Inv;
extern int32_t Gen_MF_Fast;
extern int32_t Gen_MF_Slow;
extern int32_t Gen_MF_Mult;
extern int32_t Gen_MF_Shape;
extern int32_t Gen_Mod_Param;
extern int32_t Gen_DF_Mult;
extern uint8_t Gen_Extra_Sel;
extern uint8_t Gen_Extra_Inv;
extern uint8_t Gen_Match;
extern int32_t Gen_Load;
extern int32_t Gen_Sinxx_Corr;
extern uint8_t Gen_Corr;
extern uint8_t Gen_200MHz;
extern uint8_t Gen_Test;

// [FFT]
extern int32_t FFT_Size;
extern int32_t FFT_Win;
extern int32_t FFT_Scale;
extern uint8_t FFT_15dB_div;
extern uint8_t FFT_Power;
extern uint8_t FFT_Ave_On;
extern int32_t FFT_Ave;
extern int32_t FFT_Zoom;
extern uint8_t FFT_View_Sig;
extern uint8_t FFT_Calc_Both;

// [Decoders]
extern int32_t Dec_Type;
extern int32_t Dec_Baud_Rate;
extern int32_t Dec_PRTY;
extern int32_t Dec_Data_Bits;
extern int32_t Dec_Stop_Bits;
extern int32_t Dec_MSB_First;
extern int32_t Dec_RXD;
extern int32_t Dec_TXD;
extern int32_t Dec_CLK;
extern int32_t Dec_CS;
extern int32_t Dec_RXD_Inv;
extern int32_t Dec_TXD_Inv;
extern int32_t Dec_CLK_Inv;
extern int32_t Dec_CS_Inv;
extern int32_t Dec_Display;

// [Advanced_Set]
extern uint8_t AD_Match;
extern int32_t Vel_Factor;
extern uint8_t Refl_Cursors;
extern int32_t Probe_1_Att;
extern int32_t Probe_2_Att;
extern int32_t AA_R0_Var;
extern uint8_t Comma_CSV;
extern uint8_t IQ_Markers;
extern uint8_t IQ_Win_En;
extern uint8_t Gen_Lev_dBm;
extern uint8_t Gen_Lev_50;
extern uint8_t Digital_BW_Flt;
extern uint8_t Analog_BW_Flt;
extern uint8_t Dither_En;
extern uint8_t Use_ADC_0;
extern uint8_t Async_ADC_Test;
extern int32_t Ext_F_Mult;
extern uint8_t NA_Rx_Shift_En;
extern int32_t NA_Rx_Shift_F;
extern uint8_t NA_Fix_Rx_F;
extern uint8_t NA_Async_Fs_En;
extern int32_t Async_Fs_NF;

// [NA_AA]
extern uint8_t NA_m20_dB;
extern uint8_t NA_Use_Clbr;
extern uint8_t AA_Use_Clbr;

// [SysClbr]
extern int32_t Freq_Clbr;
extern double Ref_Freg;
// clang-format on

// Gives every settings global above its default (WIN_DT excepted: the main window picks it
// from the program's name).
void Set_Settings_Defaults();
// The defaults of the "Advanced_Set" section alone (also the advanced dialog's Default button).
void Set_Advanced_Defaults();
