#include "window_state/busy.h"

Busy_Flag Single_Instance_Event;
std::atomic<bool> Recovery_Question_Open{false};
