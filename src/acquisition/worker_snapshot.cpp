#include "acquisition/worker_snapshot.h"

#include <mutex>

#include "platform/driver_lock.h"

namespace {
Worker_Snapshot shared;
}

void Publish_Worker_Snapshot() {
  const Frame_Settings frame = Capture_Frame_Settings();
  std::lock_guard lock(Snapshot_Mutex);
  shared.regs = Device_Register_Image;
  shared.frame = frame;
}

void Take_Worker_Snapshot(Worker_Snapshot& out) {
  std::lock_guard lock(Snapshot_Mutex);
  out = shared;
}
