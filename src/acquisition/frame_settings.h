// The settings frame processing reads, captured on the GUI thread for the worker's snapshot.
//
// Everything here belongs to the GUI thread (settings globals and menu checks of the main
// window); the worker sees it only as the copy of its last snapshot, so one frame is always
// processed with one consistent set.
#pragma once

#include <cstdint>

struct Frame_Settings {
  // Display of a filled ring record: rotated so that the oldest sample comes first.
  bool Lenta_Mode = false;
  // Attenuation of the probes: the frame's scales are per division at the probe tip.
  double A1_Probe_Factor = 1, A2_Probe_Factor = 1;
  // Zero levels in sample codes, recorded with each frame.
  int32_t A1_Zero = 32768, A2_Zero = 32768;
  // Trigger levels of the analog sources in sample codes.
  double Trig_Lev_A1 = 32768, Trig_Lev_A2 = 32768;
  // Generator or sweep start and sweep span in millihertz (external multiplier included).
  int64_t Gen_Freq = 0, Gen_Sweep_Span = 0;

  // The analyser's receiver set-up, recorded with each frame for the readouts.
  bool IQ_Win_En = false;
  int32_t Ext_F_Mult = 1;
  bool NA_Rx_Shift_En = false;
  int32_t NA_Rx_Shift_F = 0;
  bool NA_Fix_Rx_F = false;
  bool NA_Async_Fs_En = false;
  int32_t Async_Fs_NF = 2;
  bool Debug_Mode = false;

  // Analyser: the antenna analyser is shown (else the network analyser), and whether the
  // loaded calibrations correct the sweep.
  bool Menu_AA = false;
  bool NA_Use_Clbr = false, AA_Use_Clbr = false;

  // The spectrum of multi-rate frames: averaging, the channel the FFT menus show, and the
  // time base the reconstructed record is resampled to.
  bool FFT_Ave_On = false;
  int32_t FFT_Ave = 0;
  bool Menu_FFT_A1 = false, Menu_FFT_A2 = false;
  int64_t Time_Per_Div = 1000000;  // ns per division
  int32_t Trig_Pre = 0;            // pre-trigger divisions
};

// Reads the settings globals and controls that frame processing needs (GUI thread). Without a
// main window the menu checks read as unchecked.
Frame_Settings Capture_Frame_Settings();
