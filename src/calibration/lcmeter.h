// Form_LCMeter: created once at start-up, shown modally by its opener. Its controls and
// handlers arrive with the feature it serves.
#pragma once

#include "platform/ctl/controls.h"

class TForm_LCMeter : public ctl::Form {
 public:
  TForm_LCMeter();
};

extern TForm_LCMeter* Form_LCMeter;

// Per-frame hook, called by frame processing on the acquisition thread for every frame with
// analog points: while the LC meter runs it takes the next step of its measurement.
void Lc_Meter_Step(TForm_LCMeter& form);
