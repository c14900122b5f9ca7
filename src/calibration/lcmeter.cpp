#include "calibration/lcmeter.h"

TForm_LCMeter* Form_LCMeter = nullptr;

TForm_LCMeter::TForm_LCMeter() : ctl::Form("Form_LCMeter") { Set_Client_Size(320, 200); }

// The LC meter does not measure yet: no step to take.
void Lc_Meter_Step(TForm_LCMeter&) {}
