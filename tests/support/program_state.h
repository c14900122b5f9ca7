// The program's shared globals as they were when the program started, subsystem by
// subsystem: settings, request flags, frame records and traces, link statistics, painter and
// layout state, calibration records and requests, the analyser calibrations' and the LC meter's
// runs. What a test opens it closes itself: the driver and its device (link_test::Reset_Driver),
// the recording file. A fixture calls Reset_Program_Globals first, so that no test depends on
// what an earlier one left behind. Nothing here knows a default of its own: the values are
// taken from the program before anything changes them.
#pragma once

// Takes the start values: what every global holds at the first call (later calls take
// nothing). A test program takes them before its first test runs; a fuzz entry point before
// its first input.
void Keep_Program_Globals();

// Puts every global back to its start value; no frequency-meter reading is held, and the link's
// receiver hunts for a packet as at the start (none of an earlier test's link in progress).
void Restore_Program_Globals();

// A test fixture's reset: the worker thread stopped and left as before its first start, no GUI
// dispatcher installed, then Restore_Program_Globals, with the start values taken before the
// first test (program_state_gtest.cpp).
void Reset_Program_Globals();
