#include "main_window/run_buttons.h"

// The run buttons are not connected yet.
void Attach_Run_Button_Handlers(TMFrm&) {}
