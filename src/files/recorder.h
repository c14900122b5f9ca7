// The binary recorder: channel A1 streamed to disk in roll mode, for as long as the user wants.
//
// Frame processing (worker) stages the new stretch of the A1 ring in Rec_Buffer after every
// frame; the redraw (Sync_Gui_Update, on the GUI thread while the worker waits) appends it to
// the open recording file with Recorder_Write_Staged. The file is raw signed 16-bit little-endian
// items (two a sample with the peak detector) and is written in place, one block a frame, with
// no user-space buffer, so what a crash leaves is what the system accepted. A write that fails
// (a full disk, a removed medium) stops the recording: the file is cut to whole samples, closed,
// and the dialog tells the user and writes the description of what the file really holds.
//
// Form_Recorder is the modal dialog (file choice, Start, Stop, Exit, a 93 ms size display);
// Stop writes the description ".txt" beside the recording.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "acquisition/frame_wait.h"
#include "acquisition/recorder_staging.h"
#include "platform/ctl/controls.h"

using Recorder_Clock = std::chrono::system_clock;
// The clock of the dialog's times; tests install their own.
extern std::function<Recorder_Clock::time_point()> Recorder_Now;

class TForm_Recorder : public ctl::Form {
 public:
  TForm_Recorder();

  ctl::Memo Memo_Info{"Memo_Info"};
  ctl::Edit Edit_File{"Edit_File"};
  ctl::Button Button_File{"Button_File"}, Button_Start{"Button_Start"}, Button_Stop{"Button_Stop"},
      Button_Exit{"Button_Exit"};
  ctl::Label Label_Size{"Label_Size"};
  ctl::Label Label_No_Data{"Label_No_Data"};  // says so while a recording gets no frames
  ctl::Timer Timer1{"Timer1"};

  uint8_t Shown_Flag = 0;  // a recording was started since the dialog was shown or the file chosen
  Recorder_Clock::time_point Start_Time{}, Last_Time{};
  // The silence going on in the recording: its seconds as last reported (0: none) and its start.
  int32_t No_Data_Seconds = 0;
  Recorder_Clock::time_point No_Data_Since{};

  void FormShow();
  void Button_FileClick();
  void Button_StartClick();
  void Button_StopClick();
  // Closing while recording asks as Stop does; No keeps the dialog open and the recording on.
  void FormCloseQuery(bool& can_close);
  // The program closes (its window, a signal, a lost display): a recording on stops as Stop
  // stops it, without the question.
  void Stop_For_Close();
  void Timer1Timer();
  // The recorder's window stands for the whole program: minimising it minimises the main
  // window as well, and restoring it brings the main window back as it was.
  void FormStateChange();

 private:
  void Set_Captions();
  void Set_Buttons(bool recording);
  // Stops a recording: clears Rec_Active, closes the file, adds the stop line, writes the
  // description.
  void End_Recording();
  // A write of the redraw failed: the recording has already stopped; tell the user.
  void Write_Failed();
  // The supervisor's report of a silence (seconds without a frame, 0 when it is over).
  void No_Data(int32_t seconds);
  // The silence is over, or the recording is: the description keeps how long it lasted.
  void End_No_Data();

  ctl::Window_State main_state_ = ctl::Window_State::Normal;  // the main window's before minimising
  Frame_Wait no_data_wait_;
};

extern TForm_Recorder* Form_Recorder;

// Fills Memo_Info from the current frame record (rate, layout, voltage step, zero level);
// returns the bytes a sample takes in the file (4 with the peak detector, else 2).
int Recorder_Info_Text(TForm_Recorder& form);
// Writes the description beside the recording file (asks before replacing one).
void Recorder_Write_Txt(TForm_Recorder& form);
// 1234567 bytes as "1 234 567": a blank before the last three and the last six digits.
std::string Recorder_Size_Text(int64_t bytes);
// Whole days, two blanks, then hours:minutes:seconds.
std::string Recorder_Duration_Text(Recorder_Clock::duration d);

// The staging that frame processing fills is in acquisition/recorder_staging.h.
// GUI thread only:
extern std::FILE* Rec_File;              // the open recording file
extern int64_t Rec_Samples;              // 16-bit values in the file since the start
extern int Rec_Sample_Bytes;             // bytes a sample of the recording in progress (2 or 4)
extern uint8_t Rec_Write_Failed;         // a write failed; the recording has stopped
extern std::string Rec_Write_Error;      // the system's reason for it

// The redraw's part: writes what waits in Rec_Buffer to Rec_File while recording, then empties
// the staging. A failed write stops the recording as described above.
void Recorder_Write_Staged();
