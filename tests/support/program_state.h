// The program's shared globals as they were when the test program started, subsystem by
// subsystem: settings, request flags, frame records and traces, link statistics, painter and
// layout state, calibration records and requests, the analyser calibrations' and the LC meter's
// runs. What a test opens it closes itself: the driver and its device (link_test::Reset_Driver),
// the recording file. A fixture calls Reset_Program_Globals first, so that no test depends on
// what an earlier one left behind. Nothing here knows a default of its own: the values are
// taken from the program before the first test runs. The worker thread is stopped and left as
// it was before its first start, no GUI dispatcher is installed, no frequency reading is held.
#pragma once

void Reset_Program_Globals();
