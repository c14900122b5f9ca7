// What the worker reads of the GUI's state, copied as one snapshot under Snapshot_Mutex.
// The GUI publishes after every change of that state (Controls_To_Settings, the calibration
// tools); the worker takes a copy at the start of each packet and each processed frame, so a
// packet or a frame never sees half of an update.
#pragma once

#include "acquisition/frame_settings.h"
#include "acquisition/register_image.h"

struct Worker_Snapshot {
  Register_Image regs;     // Device_Register_Image as last published
  Frame_Settings frame;    // the settings frame processing uses
};

// GUI thread: copies Device_Register_Image and the frame settings into the shared snapshot.
void Publish_Worker_Snapshot();
// Worker: a consistent copy of the last published snapshot.
void Take_Worker_Snapshot(Worker_Snapshot& out);
