#include "main_window/busy.h"

Busy_Flag Single_Instance_Event;
