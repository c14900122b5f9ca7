// The antenna analyser's open/short/load calibration: the dialog Form_AA_Calibration (created
// once at start-up, shown modally by the main window's Tools menu), the per-frame hook that
// stores the sweep of a standard, the error terms and the .kvo files.
//
// The three standards "Open", "Short" and "50 Ohm" are measured over a fixed sweep; from their
// raw reflections O, S, L the error terms of each point are
//   D = L (O + S) - 2 O S,  E1 = L (O - S) / D,  E2 = (2 L - O - S) / D,  E3 = (O - S) / D,
// and frame processing replaces every measured reflection Gm by (E1 - E3 Gm) / (E2 Gm - 1)
// while AA_Use_Clbr is set (Osl_Corrected), which takes the open to +1, the short to -1 and
// the load to 0.
//
// Threads: the hook runs on the acquisition thread; everything else on the GUI thread. The
// measuring state is atomic; the raw sweeps and the step's changes are guarded by
// Aa_Clbr_Mutex, so a standard whose button was pressed again is never stored half or under
// the wrong name. The images in use (Aa_Clbr_Header, Aa_Clbr_E1..E3) change only by a save or a
// load, under the snapshot lock. The hook reaches the dialog's controls through Synchronize.
#pragma once

#include <array>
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

class TForm_AA_Calibration : public ctl::Form {
 public:
  TForm_AA_Calibration();

  ctl::Button Button_Open{"Button_Open"}, Button_Short{"Button_Short"}, Button_R{"Button_R"};
  ctl::Label Label_Open{"Label_Open"}, Label_Short{"Label_Short"}, Label_50_Ohm{"Label_50_Ohm"};
  ctl::Progress_Bar ProgressBar_AA_Clbr{"ProgressBar_AA_Clbr"};
  ctl::Button Button_Load{"Button_Load"};
  ctl::Check_Box CheckBox_AA_Use_Clbr{"CheckBox_AA_Use_Clbr"};
  ctl::Label Label_Info{"Label_Info"};
  ctl::Button Button_Save{"Button_Save"}, Button_Exit{"Button_Exit"};

  void FormShow();
  // Asks before a measured, unsaved calibration is dropped; refusing keeps the dialog open.
  void FormClose(bool& can_close);
  void Button_OpenClick() { Measure_Standard(1); }
  void Button_ShortClick() { Measure_Standard(2); }
  void Button_RClick() { Measure_Standard(3); }
  void CheckBox_AA_Use_ClbrClick() {}
  void Button_SaveClick();
  void Button_LoadClick();

 private:
  void Measure_Standard(int32_t n);
  // While a standard's sweep gets no frames, its status says so.
  void No_Data(int32_t seconds);
  Frame_Wait no_data_wait_;
};

extern TForm_AA_Calibration* Form_AA_Calibration;

// The calibration's state.
extern Clbr_Sweep Aa_Clbr_Sweep;                      // the sweep of this visit
extern std::atomic<int32_t> Aa_Clbr_Step;             // standard being measured: 0 none, 1 open, 2 short, 3 load
extern std::array<std::atomic<uint8_t>, 3> Aa_Clbr_Done;   // open, short, load measured and not saved
extern std::array<std::atomic<int32_t>, 3> Aa_Clbr_Error;  // 0 none, 1 input overdriven, 2 amplitude low
extern std::atomic<int32_t> Aa_Clbr_Progress;         // sweep points of the standard received
extern uint8_t Aa_Clbr_Loaded;                        // the Load button loaded a file this visit
extern std::vector<Complex> Aa_Clbr_Open_Raw, Aa_Clbr_Short_Raw, Aa_Clbr_Load_Raw;  // O, S, L
extern std::mutex Aa_Clbr_Mutex;

// Per-frame hook Aa_Clbr_Store_Step (services.h), on the acquisition thread after every frame:
// while a standard is measured it watches the sweep, stops on an overdriven input or a
// generator too weak for the input range, and stores the finished sweep as the standard's.

// Writes the calibration sweep into the settings and the register image.
void Aa_Clbr_Setup_Sweep(TForm_AA_Calibration& form);

// The error terms of the first N points of the measured standards and their header (N, the
// sweep, Gen_Ampl, Gen_Sinxx_Corr, Ext_F_Mult). Changes nothing in use.
struct Aa_Clbr_Terms {
  Clbr_File_Header header;
  std::vector<Complex> e1, e2, e3;
};
void Aa_Clbr_Calc_Error_Terms(Aa_Clbr_Terms& out);

// Refreshes every text and enabled state of the dialog.
void Aa_Clbr_Show_Status(TForm_AA_Calibration& form);

// Aa_Clbr_Load_File (services.h) reads a .kvo file into the images in use: 0 loaded, 1 not
// found, 2 wrong format (each of those with its box; the calibration in use is then unchanged).
