// The tools that look at every processed frame (the system, antenna-analyser, network-analyser
// and zero calibrations, the LC meter) attach a hook here; frame processing calls the attached
// ones on the worker thread, in the order of their slots, with the frame record just completed.
//
// The hooks are attached for the life of the tools (at start, before the worker runs; left at
// the end, after it stopped), not while a tool's dialog is open: some of them work on every
// frame while their dialog is closed. The LC meter's step re-arms its set-up while the meter
// does not run, the system calibration's resets the worker's analyser while it is not active,
// and the zero calibration's needs no form at all; skipping them while closed would change what
// the first frames after opening do.
#pragma once

class Frame_Record;

using Frame_Hook = void (*)(const Frame_Record& info);

enum class Frame_Hook_Slot : int {
  Sys_Clbr_Adc,  // inside the statistics stage, also for a frame without samples
  Lc_Meter,      // these four after the sub-sample trigger position, in this order
  Aa_Clbr,
  Na_Clbr,
  Zero_Clbr,
  Count
};

// GUI thread, with the worker stopped. Replaces the slot's hook; nullptr leaves the slot empty.
void Attach_Frame_Hook(Frame_Hook_Slot slot, Frame_Hook hook);
void Leave_Frame_Hook(Frame_Hook_Slot slot);

// Worker thread: runs the attached hooks of the slots first..last, in slot order.
void Run_Frame_Hooks(Frame_Hook_Slot first, Frame_Hook_Slot last, const Frame_Record& info);
