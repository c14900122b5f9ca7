// The network analyser's calibration: the dialog Form_NA_Calibration (created once at start-up,
// shown modally by the main window's Tools menu), the per-frame hook that stores the reference
// sweep, the correction factors and the .kvc files.
//
// One reference sweep R[i] (the Response button) gives one factor per point, T / R[i] with the
// level T = 0.3953125 (a tenth of it with "To -20 dB"), so that the corrected reference reads T
// everywhere; frame processing multiplies every sweep point by the factor of its frequency
// while NA_Use_Clbr is set.
//
// Threads: the hook runs on the acquisition thread, everything else on the GUI thread. The run
// state is atomic; the response arrays and the run's changes are guarded by Na_Clbr_Mutex. The
// image in use (Na_Clbr_Header, Na_Clbr_Data) changes only by a save or a load, under the
// snapshot lock. The hook reaches the dialog's controls through Synchronize.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/frame_wait.h"
#include "acquisition/global.h"
#include "calibration/analyser_clbr_sweep.h"
#include "calibration/services.h"
#include "platform/ctl/controls.h"

class TForm_NA_Calibration : public ctl::Form {
 public:
  TForm_NA_Calibration();

  ctl::Button Button_Response{"Button_Response"};
  ctl::Label Label_Resp{"Label_Resp"};
  ctl::Check_Box CheckBox_NA_m20_dB{"CheckBox_NA_m20_dB"};
  ctl::Progress_Bar ProgressBar_NA_Clbr{"ProgressBar_NA_Clbr"};
  ctl::Button Button_Load{"Button_Load"};
  ctl::Check_Box CheckBox_NA_Use_Clbr{"CheckBox_NA_Use_Clbr"};
  ctl::Label Label_Info{"Label_Info"};
  ctl::Button Button_Save{"Button_Save"}, Button_Exit{"Button_Exit"};

  void FormShow();
  // Asks before a measured, unsaved reference is dropped; refusing keeps the dialog open.
  void FormClose(bool& can_close);
  void Button_ResponseClick();
  void CheckBox_NA_Use_ClbrClick() {}
  void CheckBox_NA_m20_dBClick();
  void Button_SaveClick();
  void Button_LoadClick();

 private:
  // While the reference sweep gets no frames, Label_Resp says so.
  void No_Data(int32_t seconds);
  Frame_Wait no_data_wait_;
};

extern TForm_NA_Calibration* Form_NA_Calibration;

// Reference level of the corrected sweep.
constexpr double Na_Clbr_Level = 0.3953125;

// The calibration's state.
extern Clbr_Sweep Na_Clbr_Sweep;                // the sweep of this visit
extern std::atomic<int32_t> Na_Clbr_Run;        // 1 while the reference sweep is measured
extern std::atomic<int32_t> Na_Clbr_Result;     // last run: 0 none or done, 1 overdriven, 2 amplitude low
extern std::atomic<uint8_t> Na_Clbr_Not_Saved;  // a reference was measured and not saved
extern std::atomic<int32_t> Na_Clbr_Progress;   // sweep points received
extern int32_t Na_Clbr_Loaded;                  // the Load button loaded a file this visit
extern std::vector<double> Na_Clbr_Resp_Re, Na_Clbr_Resp_Im;  // the measured reference R[i]
extern std::mutex Na_Clbr_Mutex;

// Per-frame hook Na_Clbr_Step (services.h), on the acquisition thread after every frame (after
// the antenna analyser's): while the reference runs it watches the sweep, stops on an
// overdriven input or a silent generator, and stores the finished sweep.

// Writes the calibration sweep (with the receiver words) into the settings and the register
// image.
void Na_Clbr_Setup_Sweep(TForm_NA_Calibration& form);

// The factors of the first N points of the measured reference and their header (N, the sweep,
// Gen_Ampl_mVpp, Gen_Sinxx_Corr, Ext_F_Mult, NA_Async_Fs_En). Changes nothing in use.
struct Na_Clbr_Factors {
  Clbr_File_Header header;
  std::vector<Complex> data;
};
void Na_Clbr_Build(Na_Clbr_Factors& out);

// Refreshes every text and enabled state of the dialog; takes the "To -20 dB" check over.
void Na_Clbr_Show_Info(TForm_NA_Calibration& form);

// Na_Clbr_Load_File (services.h) reads a .kvc file into the image in use: 0 loaded, 1 not
// found, 2 wrong format (each of those with its box; the calibration in use is then unchanged).
