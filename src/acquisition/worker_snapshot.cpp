#include "acquisition/worker_snapshot.h"

#include <mutex>

#include "acquisition/clbr.h"
#include "platform/driver_lock.h"
#include "window_state/colors.h"

namespace {
Worker_Snapshot shared;
}

void Publish_Worker_Snapshot() {
  const Frame_Settings frame = Capture_Frame_Settings();
  std::lock_guard lock(Snapshot_Mutex);
  shared.regs = Device_Register_Image;
  shared.frame = frame;
  shared.zero_clbr = Zero_Clbr_Block;
  shared.sys_clbr = LAST_VALID_SYS_CLBR;
  shared.dac_corr_table = Dac_Corr_Table;
  shared.grid_frame_color = Color_Grid_Frame;
}

void Take_Worker_Snapshot(Worker_Snapshot& out) {
  std::lock_guard lock(Snapshot_Mutex);
  out = shared;
}
