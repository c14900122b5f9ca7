// The program's shared globals as they were when the test program started, subsystem by
// subsystem: settings, request flags, frame records and traces, link statistics, painter and
// layout state, calibration records and requests. A fixture calls Reset_Program_Globals first,
// so that no test depends on what an earlier one left behind. Nothing here knows a default of
// its own: the values are taken from the program before the first test runs. The worker thread
// is stopped and left as it was before its first start, and no GUI dispatcher is installed.
#pragma once

void Reset_Program_Globals();

// Stops the worker thread and puts a never started one in its place (Reset_Program_Globals
// does this first).
void Renew_Worker();
