// The LC meter: measures a resistor, capacitor or inductor with the instrument's own generator
// and input A1. It steps the generator through a list of test frequencies; at each it sets the
// generator, the time base and (in the Self C sweep) a fixed A1 range, ranges A1 automatically,
// and takes the amplitude and phase of the test frequency from each frame by a single-bin DFT,
// averaged over frames. After the last step Lc_Meter_Evaluate turns the sweep into the
// impedance table and the result, or, in a calibration, into the reference amplitudes, phase
// corrections and source resistance.
//
// Threads. The per-frame hook Lc_Meter_Step runs on the acquisition worker. It looks only at
// atomics and the frame it was handed; it computes the frame's DFT there and then hands the frame
// to Lc_Meter_Frame on the GUI thread through the worker's Synchronize. Everything else below
// (the register image, the settings globals, the dialog's controls and the LC meter's own
// tables) is touched on the GUI thread alone: by the dialog's handlers and by Lc_Meter_Frame
// while the worker waits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "acquisition/frame_wait.h"
#include "calibration/services.h"
#include "platform/ctl/controls.h"

constexpr int Lc_Steps = 13;

class TForm_LCMeter : public ctl::Form {
 public:
  TForm_LCMeter();

  ctl::Memo Memo_Info{"Memo_Info"};
  ctl::Panel Panel_LCM{"Panel_LCM"};
  ctl::Label Label_Z{"Label_Z"};
  ctl::Progress_Bar ProgressBar_LCMeter{"ProgressBar_LCMeter"};
  ctl::Button Button_Clbr{"Button_Clbr"};
  ctl::Check_Box CheckBox_Self_C{"CheckBox_Self_C"};
  ctl::Button Button_Start{"Button_Start"};
  ctl::Button Button_Stop{"Button_Stop"};
  ctl::Button Button_Exit{"Button_Exit"};
  ctl::Label Label_No_Data{"Label_No_Data"};  // says so while a sweep gets no frames

  void FormShow();
  void Button_ClbrClick();
  void Button_StartClick();
  void Button_StopClick();
  void CheckBox_Self_CClick();
  void Button_ExitClick();
  void FormClose();

  // Button_Clbr's enabled state, taken from Device_Connected when the dialog is shown.
  uint8_t Clbr_Allowed = 0;

 private:
  Frame_Wait no_data_wait_;
};

extern TForm_LCMeter* Form_LCMeter;

// ---- The LC meter's data ---------------------------------------------------------------------
extern std::array<int32_t, Lc_Steps> Lc_Test_Freqs;   // Hz, test frequency of each step
extern int32_t Lc_Freq_Count;                          // steps of the current sweep (13, or 9)
extern double Lc_Test_Ampl_V;                          // test amplitude (0.5 V on a mini device)
extern std::array<double, Lc_Steps> Lc_Gen_Ampl_V;     // generator amplitude of each step, Vpp
extern std::array<int32_t, Lc_Steps> Lc_Range_Table;   // fixed A1 range of each Self C step, uV/div
extern double Lc_Rg;                                   // source resistance, ohms
extern std::atomic<uint8_t> Lc_Meter_Run;              // a sweep is running
extern std::atomic<int32_t> Lc_Settle;                 // frames still to skip before measuring
extern std::atomic<uint8_t> Lc_Setup_Pending;          // the next settling frame sets up step 0
extern uint8_t Lc_Clbr_Mode;                           // the running sweep is a calibration
extern uint8_t Lc_Self_C;                              // the Self C sweep is loaded
extern uint8_t Lc_Low_Cap_Mode;                        // the last calibration assumed low capacitance
extern int32_t Lc_Freq_Index;                          // current step
extern std::atomic<int32_t> Lc_Frame_Count;            // frames counted at this step since its (re)start
extern double Lc_Amp_Sum, Lc_Phase_Sum;                // running sums of DFT magnitude and phase
extern std::array<double, Lc_Steps> Lc_Freq_Amp;       // measured amplitude of each step, Vpp
extern std::array<double, Lc_Steps> Lc_Freq_Phase;     // measured phase of each step, radians
extern std::array<double, Lc_Steps> Lc_Phase_Corr;     // phase correction of each step, radians
extern std::array<double, Lc_Steps> Lc_Ref_Amp;        // reference amplitude of each step, volts

// The test frequency of step i by the meter's rule: 10 x 10^(i/2) Hz for even i,
// 40 x 10^((i-1)/2) Hz for odd i.
int32_t Lc_Default_Freq(int i);

// ---- The measurement -------------------------------------------------------------------------
// One input range of A1: sensitivity in uV/div, range code and attenuator code.
struct Lc_Range {
  int32_t uV_per_div;
  uint8_t range, atten;
};
// The row of an exact sensitivity (500 uV/div for any value not in the table).
Lc_Range Lc_Range_Row(int32_t uV_per_div);
// The next less sensitive row for automatic ranging (below 5000: 5000; unknown values: none).
bool Lc_Range_Up(int32_t uV_per_div, Lc_Range& out);
// The next more sensitive row (10000 .. 2000000 only).
bool Lc_Range_Down(int32_t uV_per_div, Lc_Range& out);

// The 48-bit DDS word of a test frequency.
int64_t Lc_DDS_Word(int32_t f_hz);
// The time base register for a time per division at the LC meter's record length.
int64_t Lc_Timebase(int64_t time_per_div, int32_t record_length);

// Sets up step i in the register image (generator, Self C range, time base); Time_Per_Div must
// already hold the step's value. Raises no flag.
void Lc_Meter_Set_Freq(TForm_LCMeter& form, int i);

// The single-bin DFT of N sample codes at bin k: re = sum s_j cos(2 pi k j / N),
// im = sum s_j sin(2 pi k j / N).
struct Lc_Dft {
  int64_t k = -1;  // the bin it was taken at; -1: not taken
  double re = 0, im = 0;
};
Lc_Dft Lc_Single_Bin_Dft(const int32_t* samples, int32_t n, int64_t k);

// Lc_Meter_Step, the per-frame hook (acquisition worker, every frame with analog points), is
// declared in calibration/services.h.
// The frame's step of the sequence, on the GUI thread (the worker waits): settling, ranging,
// accumulating and stepping on. `dft` is the worker's transform of the frame, used when it was
// taken at the bin this step needs.
void Lc_Meter_Frame(TForm_LCMeter& form, Lc_Dft dft);

// ---- The evaluation --------------------------------------------------------------------------
// Turns a finished sweep into the table in Memo_Info and the result in Label_Z, or ends a
// calibration. GUI thread.
void Lc_Meter_Evaluate(TForm_LCMeter& form, const std::array<double, Lc_Steps>& amp,
                       const std::array<double, Lc_Steps>& phase);
