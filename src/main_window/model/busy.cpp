/*
 * Defines the one busy flag shared through the header.
 */
#include "main_window/model/busy.h"

Busy_Flag Single_Instance_Event;
