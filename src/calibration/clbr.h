// The system calibration record's converters (physical values to the 16-bit DAC codes of the
// register image), the DAC correction table built from it, and the requests by which the
// calibration tools hand the records to the link.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/ctl/controls.h"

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

// Rounds half away from zero and limits to a 16-bit DAC code; NaN gives Dac_Mid_Code.
int32_t Dac_Code(double value);

// The layout of the calibration dialogs that set one value with a scroll bar: the value in a
// bold label above the bar (min..max, large steps of 10), OK and Cancel (also Esc) below, with
// their handlers.
void Lay_Out_Scroll_Dialog(ctl::Form& form, ctl::Label& value, ctl::Scroll_Bar& bar, int min,
                           int max, ctl::Button& ok, ctl::Button& cancel);

// The system calibration dialog (debug mode only): created once at start-up, shown modally by its
// opener. Its controls and handlers arrive with the calibration it serves.
class TForm_CLBR : public ctl::Form {
 public:
  TForm_CLBR();
};

extern TForm_CLBR* Form_CLBR;

// Per-frame hook, called by frame processing on the acquisition thread after the frame's
// statistics whenever it has analog points: while the system calibration runs it analyses the
// converters from the traces; it changes neither the frame record nor the traces.
void Sys_Clbr_Analyse_ADC(TForm_CLBR& form);
