/*
 * Lets the user shift the zero level by a scroll bar and sends each position to the instrument
 * while the trace runs. A position passes through Limit_Zero_Shift into Zero_Clbr_Block, is shown
 * by Zero_Shift_Caption, and is published before Send_To_Instrument wakes the worker. FormShow
 * takes the same path after starting a continuous acquisition. The live record changes during the
 * adjustment, before OK is pressed.
 */
#include "calibration/zeroclbrm.h"

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "calibration/scroll_dialog.h"
#include "calibration/zeroclbr.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_ZeroCalibrateM* Form_ZeroCalibrateM = nullptr;

namespace {

const char* Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// Takes the scroll bar's position into Zero_Shift, limited, and shows it; the worker's copy of
// the record follows.
void Take_Shift(TForm_ZeroCalibrateM& form) {
  const Zero_Shift_Limit limit = Limit_Zero_Shift(form.ScrollBar_ZShift.Position(),
                                                  LAST_VALID_SYS_CLBR.Get(ADC0_OFFSET),
                                                  LAST_VALID_SYS_CLBR.Get(ADC1_OFFSET));
  // For bar positions from -128 to 127 the limits only pull the shift towards 0, so it fits the
  // int8_t field.
  Zero_Clbr_Block.Set(Zero_Shift, static_cast<int8_t>(limit.shift));
  form.Label_ZShift.Set_Caption(Zero_Shift_Caption(limit));
  Publish_Worker_Snapshot();
}

// Call it after Publish_Worker_Snapshot, so that the woken worker sees the new values.
void Send_To_Instrument() {
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);
}

}  // namespace

Zero_Shift_Limit Limit_Zero_Shift(int32_t position, int8_t a, int8_t b) {
  Zero_Shift_Limit r;
  r.shift = position;
  // Each test works on the shift left by the one before. With a = 20, b = -30 and position 120, 20
  // + 120 passes 127, so the shift becomes 107 with max set. Position -110 gives -30 - 110 = -140,
  // so it becomes -98 with min set.
  if (a + r.shift >= 127) r.shift = 127 - a, r.max = true;
  if (b + r.shift >= 127) r.shift = 127 - b, r.max = true;
  if (a + r.shift <= -128) r.shift = -128 - a, r.min = true;
  if (b + r.shift <= -128) r.shift = -128 - b, r.min = true;
  return r;
}

std::string Zero_Shift_Caption(const Zero_Shift_Limit& limit) {
  std::string s = Tr("Zero Level = ", "Уровень нуля = ") + std::to_string(limit.shift);
  if (limit.min) s += Tr(" (min)", " (мин.)");
  if (limit.max) s += Tr(" (max)", " (макс.)");
  return s;
}

TForm_ZeroCalibrateM::TForm_ZeroCalibrateM() : ctl::Form("Form_ZeroCalibrateM") {
  Set_Caption("Zero Calibrate");
  Lay_Out_Scroll_Dialog(*this, Label_ZShift, ScrollBar_ZShift, -128, 127, Button_OK, Button_Cancel);
  Label_ZShift.Set_Caption("Zero Level = 0");
  // Connected after the layout has set the bar's range, so the set-up cannot run the handler.
  ScrollBar_ZShift.On_Change = [this] { ScrollBar_ZShiftChange(); };
  On_Show = [this] { FormShow(); };
}

void TForm_ZeroCalibrateM::FormShow() {
  Button_OK.Set_Enabled(Device_Connected != 0);
  if (Device_Connected)
    Button_OK.Set_Focus();
  else
    Button_Cancel.Set_Focus();
  Set_Caption(Tr("Zero Calibrate", "Калибровка нуля"));
  Button_Cancel.Set_Caption(Tr("Cancel", "Отмена"));
  ScrollBar_ZShift.Set_Position(Zero_Clbr_Block.Get(Zero_Shift));
  // Called directly, so that the limit and the caption do not depend on the bar reporting a
  // change.
  Take_Shift(*this);

  A1_Zero = A2_Zero = 32768;
  if (MFrm) {
    TMFrm& w = *MFrm;
    Show_Analog_Channels(w);
    w.Menu_Measure.Set_Checked(true);
    w.SpeedButton_Trig_On.Set_Down(false);
    Apply_Settings(w);
  }
  // The trace must move while the user watches, whatever the Run button says.
  Acq_Run = 1;
  Acq_Single = 0;
  Device_Register_Image.Set_Bit(Reg_Run_Control, 0, true);
  Publish_Worker_Snapshot();
  Send_To_Instrument();
}

void TForm_ZeroCalibrateM::ScrollBar_ZShiftChange() {
  Take_Shift(*this);
  Send_To_Instrument();
}
