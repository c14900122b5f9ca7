// What the calibration subsystem offers the others: the per-frame hooks that frame processing
// calls on the acquisition thread, the converters from physical values to the DAC codes of the
// register image, and the loaders of the analyser calibration files. The records themselves
// are in clbr_records.h, the requests shared with the link in clbr.h, and each tool's form in
// its own header; everything else here is the subsystem's own.
#pragma once

#include <cstdint>
#include <string>

class TForm_AA_Calibration;
class TForm_CLBR;
class TForm_LCMeter;
class TForm_NA_Calibration;
class Frame_Record;

// ---- Per-frame hooks (acquisition thread) ------------------------------------------------------
// After the frame's statistics whenever it has analog points: while the system calibration
// runs it analyses the converters from the traces; it changes neither the frame record nor the
// traces.
void Sys_Clbr_Analyse_ADC(TForm_CLBR& form);
// Every frame: while a standard is being measured, stores the finished sweep.
void Aa_Clbr_Store_Step(TForm_AA_Calibration& form);
// Every frame: while the reference sweep runs, stores the finished sweep.
void Na_Clbr_Step(TForm_NA_Calibration& form);
// Every frame with analog points: while the LC meter runs, its next measurement step.
void Lc_Meter_Step(TForm_LCMeter& form);
// Every processed frame: while a zero-calibration measurement waits for frames, keeps the
// frame's count, sums and spreads for the GUI thread.
void Zero_Clbr_Take_Frame(const Frame_Record& info);
// The hooks above, attached to the frame-hook table (acquisition/frame_hooks.h) by the
// program's entry at start, before the worker runs, and left at the end after it stopped.
void Attach_Tool_Frame_Hooks();
void Leave_Tool_Frame_Hooks();

// ---- Converters into register codes ------------------------------------------------------------
// Generator offset DAC code (0..65535) for a level in microvolts, along the line through the
// three generator calibration points of LAST_VALID_SYS_CLBR; 32768 when the segment used has
// no height.
int32_t Gen_Level_To_DAC_Code(int32_t level_uV);
// Reference-oscillator adjust code (0..65535) for a correction in ppm, by piecewise-linear
// interpolation over the five frequency points (extrapolated beyond the ends); 32768 when two
// neighbouring points are equal or ppm is not a number.
int32_t Ppm_To_Freq_Adj_Code(double ppm);
// Logic threshold DAC code (0..65535) for a threshold in millivolts at the input: the DAC sees
// a quarter of the threshold against a 3.3 V full scale.
int32_t Thresh_To_DAC_Code(int32_t threshold_mV);
// Fills Dac_Corr_Table from DAC_CORR of LAST_VALID_SYS_CLBR.
void Build_Dac_Corr_Table();
// The offset DAC code of A1 (A2) for a wanted trace zero level (a 16-bit sample code) from
// Zero_Clbr_Block, storing the supply correction into Reg_A1_Supply_Corr (respectively
// Reg_A2_Supply_Corr) of Device_Register_Image. The caller stores the result into the
// channel's offset DAC register.
int32_t Zero_Level_To_DAC_A1(int32_t level, uint8_t range, uint8_t atten);
int32_t Zero_Level_To_DAC_A2(int32_t level, uint8_t range, uint8_t atten);

// ---- The records -------------------------------------------------------------------------------
// Zeroes both records and gives them their defaults (the CRC bytes stay 0).
void Set_Default_Clbr();

// ---- Analyser calibration files ------------------------------------------------------------------
// Read a .kvo (antenna analyser) or .kvc (network analyser) calibration file; 0 loaded, 1 not
// found, 2 wrong format (with its box).
int Aa_Clbr_Load_File(TForm_AA_Calibration& form, const std::string& file_name);
int Na_Clbr_Load_File(TForm_NA_Calibration& form, const std::string& file_name);
