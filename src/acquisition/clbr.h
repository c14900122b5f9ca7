// The calibration records' converters (physical values to the 16-bit DAC codes of the register
// image: the generator level, the reference oscillator's adjust, the logic threshold and the
// analog channels' zero level), the DAC correction table built from the system record, and the
// requests by which the calibration tools hand the records to the link.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "acquisition/clbr_records.h"

// Requests shared with the acquisition thread.
extern std::atomic<uint8_t> Write_Zero_Clbr_Req;      // send Zero_Clbr_Block in the next settings packet
extern std::atomic<uint8_t> Write_Sys_Clbr_Req;       // send LAST_VALID_SYS_CLBR
extern std::atomic<uint8_t> Send_Dac_Corr_Table_Req;  // send Dac_Corr_Table
extern std::atomic<uint8_t> Clbr_Rx_Hold;             // status packets leave both records alone

// How the last write of each record went: the packet writer sets it once the acknowledge wait
// of the packet that carried the record is over; the tool that asks for a write clears it first.
enum Clbr_Write_Result : uint8_t { Clbr_Write_None = 0, Clbr_Write_Acked = 1, Clbr_Write_Unacked = 2 };
extern std::atomic<uint8_t> Zero_Clbr_Write_Result, Sys_Clbr_Write_Result;

// The generator DAC's correction table, sent to device address 0xB000.
extern std::array<uint8_t, 64> Dac_Corr_Table;

// Middle code of the 16-bit DACs, the answer where a calibration gives no usable slope.
constexpr int32_t Dac_Mid_Code = 32768;

// Rounds half away from zero and limits to a 16-bit DAC code; NaN gives Dac_Mid_Code.
int32_t Dac_Code(double value);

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

// ---- The zero level of the analog channels ------------------------------------------------------
// The result of one conversion.
struct Zero_Dac {
  int32_t code = 0;         // offset DAC code, 0..65535
  int8_t supply_corr = 0;   // -127..127
};

enum class Analog_Channel { A1, A2 };

// The conversion for `channel` from the record `zero`: the point pair chosen by the range code
// (9: P5/P6; 3, 7, 15: P3/P4; others P1/P2), the level replaced by 32768 when an attenuator
// (gain code `atten`) is in the path. Equal points give 32768 with no correction.
Zero_Dac Zero_Level_To_DAC(const Clbr_Block& zero, Analog_Channel channel, int32_t level,
                           uint8_t range, uint8_t atten);
// The offset DAC code of A1 (A2) for a wanted trace zero level (a 16-bit sample code) from
// Zero_Clbr_Block, storing the supply correction into Reg_A1_Supply_Corr (respectively
// Reg_A2_Supply_Corr) of Device_Register_Image. The caller stores the result into the
// channel's offset DAC register.
int32_t Zero_Level_To_DAC_A1(int32_t level, uint8_t range, uint8_t atten);
int32_t Zero_Level_To_DAC_A2(int32_t level, uint8_t range, uint8_t atten);
