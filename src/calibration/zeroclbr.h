// Offset DAC codes of the analog channels from the zero calibration record: the wanted trace
// zero level (a 16-bit sample code) becomes the code of the channel's offset DAC, and the
// channel's supply-correction register is set to go with it.
#pragma once

#include <cstdint>

#include "calibration/services.h"
#include "platform/ctl/controls.h"

#include "calibration/clbr_records.h"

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

// The zero calibration dialog of the full-size models: created once at start-up, shown modally by its
// opener. Its controls and handlers arrive with the calibration it serves.
class TForm_ZeroCalibrate : public ctl::Form {
 public:
  TForm_ZeroCalibrate();
};

extern TForm_ZeroCalibrate* Form_ZeroCalibrate;
