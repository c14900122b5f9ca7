// What the calibration subsystem offers the others: the per-frame hooks that frame processing
// calls on the acquisition thread and the loaders of the analyser calibration files. The
// records, their converters into register codes and the requests shared with the link are
// acquisition's (acquisition/clbr_records.h, acquisition/clbr.h); each tool's form is in its
// own header; everything else here is the subsystem's own.
#pragma once

#include <cstdint>
#include <string>

class TForm_AA_Calibration;
class TForm_CLBR;
class TForm_LCMeter;
class TForm_NA_Calibration;
class Frame_Record;

// ---- Per-frame hooks (acquisition thread) ------------------------------------------------------
// After the frame's statistics whenever it has analog points: while the system calibration
// runs it analyses the converters from the traces; it changes neither the frame record nor the
// traces.
void Sys_Clbr_Analyse_ADC(TForm_CLBR& form);
// Every frame: while a standard is being measured, stores the finished sweep.
void Aa_Clbr_Store_Step(TForm_AA_Calibration& form);
// Every frame: while the reference sweep runs, stores the finished sweep.
void Na_Clbr_Step(TForm_NA_Calibration& form);
// Every frame with analog points: while the LC meter runs, its next measurement step.
void Lc_Meter_Step(TForm_LCMeter& form);
// Every processed frame: while a zero-calibration measurement waits for frames, keeps the
// frame's count, sums and spreads for the GUI thread.
void Zero_Clbr_Take_Frame(const Frame_Record& info);
// The hooks above, attached to the frame-hook table (acquisition/frame_hooks.h) by the
// program's entry at start, before the worker runs, and left at the end after it stopped.
void Attach_Tool_Frame_Hooks();
void Leave_Tool_Frame_Hooks();

// ---- Analyser calibration files ------------------------------------------------------------------
// Read a .kvo (antenna analyser) or .kvc (network analyser) calibration file; 0 loaded, 1 not
// found, 2 wrong format (with its box).
int Aa_Clbr_Load_File(TForm_AA_Calibration& form, const std::string& file_name);
int Na_Clbr_Load_File(TForm_NA_Calibration& form, const std::string& file_name);
