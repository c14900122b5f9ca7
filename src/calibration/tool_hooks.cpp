// The calibration tools' and the LC meter's per-frame hooks in the frame-hook table: each runs
// its tool's step only while the tool's form exists.
#include "acquisition/frame_hooks.h"
#include "acquisition/frame_record.h"
#include "calibration/aa_clbr.h"
#include "calibration/lcmeter.h"
#include "calibration/na_clbr.h"
#include "calibration/services.h"
#include "calibration/sysclbr.h"

namespace {

void Sys_Clbr_Frame_Hook(const Frame_Record&) {
  if (Form_CLBR) Sys_Clbr_Analyse_ADC(*Form_CLBR);
}

void Lc_Meter_Frame_Hook(const Frame_Record& info) {
  // A frame without analog samples does not advance the meter's step, even while its form exists;
  // the other three hooks here pass no such test.
  if (info.Analog_Count() > 0 && Form_LCMeter) Lc_Meter_Step(*Form_LCMeter);
}

void Aa_Clbr_Frame_Hook(const Frame_Record&) {
  if (Form_AA_Calibration) Aa_Clbr_Store_Step(*Form_AA_Calibration);
}

void Na_Clbr_Frame_Hook(const Frame_Record&) {
  if (Form_NA_Calibration) Na_Clbr_Step(*Form_NA_Calibration);
}

}  // namespace

void Attach_Tool_Frame_Hooks() {
  Attach_Frame_Hook(Frame_Hook_Slot::Sys_Clbr_Adc, Sys_Clbr_Frame_Hook);
  Attach_Frame_Hook(Frame_Hook_Slot::Lc_Meter, Lc_Meter_Frame_Hook);
  Attach_Frame_Hook(Frame_Hook_Slot::Aa_Clbr, Aa_Clbr_Frame_Hook);
  Attach_Frame_Hook(Frame_Hook_Slot::Na_Clbr, Na_Clbr_Frame_Hook);
  // Attached directly, without a wrapper that tests a form pointer, because Zero_Clbr_Take_Frame
  // returns by itself unless a measurement is taking frames.
  Attach_Frame_Hook(Frame_Hook_Slot::Zero_Clbr, Zero_Clbr_Take_Frame);
}

// The slot list repeats the five slots filled by Attach_Tool_Frame_Hooks. A slot added there has
// to be added here too, or its hook stays attached after this call.
void Leave_Tool_Frame_Hooks() {
  for (const Frame_Hook_Slot slot :
       {Frame_Hook_Slot::Sys_Clbr_Adc, Frame_Hook_Slot::Lc_Meter, Frame_Hook_Slot::Aa_Clbr,
        Frame_Hook_Slot::Na_Clbr, Frame_Hook_Slot::Zero_Clbr})
    Leave_Frame_Hook(slot);
}
