// What the worker reads of the GUI's state, copied as one snapshot under Snapshot_Mutex.
// The GUI publishes after every change of that state (Controls_To_Settings, the calibration
// tools); the worker takes a copy at the start of each packet and each processed frame, so a
// packet or a frame never sees half of an update.
#pragma once

#include <array>
#include <cstdint>

#include "acquisition/clbr_records.h"
#include "acquisition/frame_settings.h"
#include "acquisition/register_image.h"

struct Worker_Snapshot {
  Register_Image regs;     // Device_Register_Image as last published
  Frame_Settings frame;    // the settings frame processing uses
  // The calibration records and the DAC correction table the settings packet carries. The GUI
  // thread alone writes the globals; what status packets bring back reaches them on the GUI
  // thread too (Apply_Received_Clbr).
  Clbr_Block zero_clbr;                      // Zero_Clbr_Block
  Clbr_Block sys_clbr;                       // LAST_VALID_SYS_CLBR
  std::array<uint8_t, 64> dac_corr_table{};  // Dac_Corr_Table
  int32_t grid_frame_color = 0;              // Color_Grid_Frame, for the generator run panel
};

// GUI thread: copies Device_Register_Image, the frame settings, both calibration records, the
// DAC correction table and the colour into the shared snapshot.
void Publish_Worker_Snapshot();
// Worker: a consistent copy of the last published snapshot.
void Take_Worker_Snapshot(Worker_Snapshot& out);
