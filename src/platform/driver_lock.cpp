#include "platform/driver_lock.h"

std::mutex Driver_Mutex;
std::mutex Snapshot_Mutex;
