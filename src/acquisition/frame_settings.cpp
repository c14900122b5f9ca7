/*
 * Flattens the window's settings into one plain value: flags become bools by a test against zero,
 * while numbers are copied without limits, which are left to the stages that use them, as
 * Level_Code does for the trigger levels.
 */
#include "acquisition/frame_settings.h"

#include "acquisition/controls_to_settings.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

Frame_Settings Capture_Frame_Settings() {
  Frame_Settings s;
  s.Lenta_Mode = Lenta_Mode != 0;
  s.A1_Probe_Factor = A1_Probe_Factor;
  s.A2_Probe_Factor = A2_Probe_Factor;
  s.A1_Zero = A1_Zero;
  s.A2_Zero = A2_Zero;
  s.Trig_Lev_A1 = Trig_Lev_A1;
  s.Trig_Lev_A2 = Trig_Lev_A2;
  s.Gen_Freq = Gen_Freq;
  s.Gen_Sweep_Span = Gen_Sweep_Span;
  s.IQ_Win_En = IQ_Win_En != 0;
  s.Ext_F_Mult = Ext_F_Mult;
  s.NA_Rx_Shift_En = NA_Rx_Shift_En != 0;
  s.NA_Rx_Shift_F = NA_Rx_Shift_F;
  s.NA_Fix_Rx_F = NA_Fix_Rx_F != 0;
  s.NA_Async_Fs_En = NA_Async_Fs_En != 0;
  s.Async_Fs_NF = Async_Fs_NF;
  s.Debug_Mode = Debug_Mode != 0;
  s.NA_Use_Clbr = NA_Use_Clbr != 0;
  s.AA_Use_Clbr = AA_Use_Clbr != 0;
  s.FFT_Ave_On = FFT_Ave_On != 0;
  s.FFT_Ave = FFT_Ave;
  s.Time_Per_Div = Time_Per_Div;
  s.Trig_Pre = Trig_Pre;
  // With a null MFrm the three flags keep the struct's default of false.
  if (MFrm) {
    s.Menu_AA = MFrm->Menu_AA.Checked();
    s.Menu_FFT_A1 = MFrm->Menu_FFT_A1.Checked();
    s.Menu_FFT_A2 = MFrm->Menu_FFT_A2.Checked();
  }
  return s;
}
