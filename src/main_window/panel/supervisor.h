// The main window's one-second supervisor (Timer1): the link statistics, the connection
// watchdog, the redraw that keeps the indicators fresh, and, while the window is idle, the
// generator-program file watch, the one-time warnings and the recovery of a lost, silent,
// failed or unconfigured instrument.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class TMFrm;

// One-time warnings, armed by RUN, SINGLE and ON and disarmed when shown: low supply, system
// calibration missing, zero calibration missing.
extern uint8_t Warn_Low_Supply, Warn_Sys_Clbr, Warn_Zero_Clbr;
void Arm_One_Time_Warnings();

// A message the supervisor shows: its caption and text in English and in Russian.
struct Supervisor_Message {
  const char* caption_en;
  const char* caption_ru;
  const char* text_en;
  const char* text_ru;
};
// Every message the supervisor shows: the one-time warnings and the recovery questions.
std::span<const Supervisor_Message> Supervisor_Messages();

// A file's modification time in nanoseconds, or -1 when it does not exist.
int64_t File_Age(const std::string& path);

// What the file watch remembers from the previous tick: the generator program's name and age.
struct Awg_File_Watch {
  std::string name;
  int64_t age = -1;
  // Takes this tick's name and age; true when the same file now has another valid age.
  bool Changed(const std::string& file, int64_t new_age);
};

// The faults the recovery handles, by their error codes.
enum class Recovery_Case {
  None = 0,
  Link_Lost = 1,      // the link probe failed while the instrument ran
  Fpga_Failure = 2,   // an FPGA configuration or waveform upload failed
  Power_Failure = 3,  // no status packet for more than 8 s while connected
  Flash_Failure = 4,  // the instrument reports a flash-memory failure
};
// The first case that holds, in the order 1, 3, 4, 2 (after the link probe).
Recovery_Case Choose_Recovery_Case();
// Saves the program INI, resets the instrument where the case asks for it, asks whether to
// recover, then re-opens or closes the link. The fault is cleared before the question, so it
// is handled once.
void Recover(TMFrm& form, Recovery_Case fault);

// The timer's handler.
void Timer1Timer(TMFrm& form);

// Connects Timer1 and forgets what the file watch remembered.
void Attach_Supervisor_Handlers(TMFrm& form);
