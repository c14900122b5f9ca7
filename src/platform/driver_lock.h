// The two locks the GUI thread and the worker share.
#pragma once

#include <mutex>

// Held for each single driver call, from either thread; never held across a Synchronize, a
// sleep or a wait loop, so neither thread ever waits for the other's wait.
extern std::mutex Driver_Mutex;

// The GUI publishes what the worker reads of its state (register image, calibration records,
// the settings used per frame) under this lock, and the worker copies it under the same lock.
extern std::mutex Snapshot_Mutex;
