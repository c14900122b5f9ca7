// Offset DAC codes of the analog channels from the zero calibration record: the wanted trace
// zero level (a 16-bit sample code) becomes the code of the channel's offset DAC, and the
// channel's supply-correction register is set to go with it.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/frame_wait.h"
#include "calibration/services.h"
#include "platform/ctl/controls.h"

// The automatic zero calibration of the full-size models. With the inputs disconnected it drives
// both offset DACs to seven known states at three input ranges, measures each channel's mean
// sample code in each over the last ten of twenty frames, and only when all seven measurements
// succeeded stores them, with the supply words with and without the generator's load, in
// Zero_Clbr_Block. Created once at start-up, shown modally by the main window's
// zero-calibration opener, which owns the record's saved copy, its write and its restore.
class TForm_ZeroCalibrate : public ctl::Form {
 public:
  TForm_ZeroCalibrate();

  ctl::Label Label_Info{"Label_Info"};  // instruction and result
  ctl::Label Label_D{"Label_D"};        // the record, in debug mode only
  ctl::Progress_Bar ProgressBar_ZeroClbr{"ProgressBar_ZeroClbr"};  // one step per frame taken
  ctl::Button Button_Start{"Button_Start"};
  ctl::Button Button_OK{"Button_OK"};          // only after a successful run
  ctl::Button Button_Cancel{"Button_Cancel"};  // also Esc: ends a run at once

  uint8_t Cancel_Flag = 0;  // set by Cancel, cleared when shown

  void FormShow();
  void Button_StartClick();
  void Button_CancelClick();

 private:
  // While a measurement gets no frames, Label_Info says so instead of asking to wait.
  void No_Data(int32_t seconds);
  Frame_Wait no_data_wait_;
};

extern TForm_ZeroCalibrate* Form_ZeroCalibrate;

// Offset DAC codes of the seven measurements and the frames of each.
constexpr int Zero_Clbr_Measurements = 7;
constexpr int Zero_Clbr_Frames = 20;       // per measurement
constexpr int Zero_Clbr_Settle_Frames = 10;  // waited for, never used
constexpr int32_t Zero_Clbr_Spread_Limit = 4096;

// One measurement: both offset DACs to `dac`, sent to the instrument; then twenty frames, of
// which the last ten that have samples and a spread in [0, spread_limit) make each channel's
// mean (A2 only on models with it). True when every channel needed got a mean. False at once,
// with the controls untouched, when the dialog was cancelled (or closed); false with "Calibration
// failed." shown when a channel had no usable frame. The wait keeps the GUI's events running;
// without frames it lasts until Cancel.
bool Zero_Calibrate_Step(TForm_ZeroCalibrate& form, double& mean_a1, double& mean_a2, int32_t dac,
                         int32_t spread_limit);

// The debug view of a record: the points of A1 (and of A2 on models with it), the supply with
// and without the generator's load, and each channel's loaded shift.
std::string Zero_Clbr_Debug_Text(const Clbr_Block& zero, bool with_a2);

class TMFrm;
// The main window shows the analog channels the model has as plain oscillograms: A1, A2 where
// present, no spectrum and no analyser. Nothing is applied.
void Show_Analog_Channels(TMFrm& w);

