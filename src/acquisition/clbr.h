// The system calibration record's converters (physical values to the 16-bit DAC codes of the
// register image), the DAC correction table built from it, and the requests by which the
// calibration tools hand the records to the link.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "calibration/services.h"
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

// Rounds half away from zero and limits to a 16-bit DAC code; NaN gives Dac_Mid_Code.
int32_t Dac_Code(double value);

// The layout of the calibration dialogs that set one value with a scroll bar: the value in a
// bold label above the bar (min..max, large steps of 10), OK and Cancel (also Esc) below, each
// ending the dialog with its result.
void Lay_Out_Scroll_Dialog(ctl::Form& form, ctl::Label& value, ctl::Scroll_Bar& bar, int min,
                           int max, ctl::Button& ok, ctl::Button& cancel);

// The system calibration dialog (debug mode only, calibration/sysclbr.h): created once at
// start-up, shown modally by its opener.
class TForm_CLBR;
extern TForm_CLBR* Form_CLBR;
