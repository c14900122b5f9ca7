#include "window_state/busy.h"

Busy_Flag Single_Instance_Event;
